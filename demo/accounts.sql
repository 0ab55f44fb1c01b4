-- The two demo accounts. Log on to DEVEL as the first schema and PROD as the
-- second (passwords "devel" and "prod"). Only salted hashes are stored.
INSERT INTO ACCOUNTS VALUES ('DEVEL', '7f3c19a2d4e8b061', TAVREL_HASH('7f3c19a2d4e8b061', 'devel'));
INSERT INTO ACCOUNTS VALUES ('PROD',  'c2b95e0f1a7d4386', TAVREL_HASH('c2b95e0f1a7d4386', 'prod'));
