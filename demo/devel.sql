-- DEVEL: the development copy of a small personnel application.
-- Compared with PROD it has moved ahead: new columns, an audit table,
-- reworked pay rules and a few constraints that production lacks.

----------------------------------------------------------------- tables
INSERT INTO DBA_TABLES VALUES
  ('DEVEL', 'DEPT'), ('DEVEL', 'EMP'), ('DEVEL', 'EMP_AUDIT'),   -- EMP_AUDIT: DEVEL only
  ('DEVEL', 'JOBS'), ('DEVEL', 'SALGRADE'), ('DEVEL', 'A_B'), ('DEVEL', 'AZ');

------------------------------------------------- columns of tables and views
-- (owner, table or view, column, type, length, position, nullable)
INSERT INTO DBA_TAB_COLUMNS VALUES
  ('DEVEL', 'DEPT', 'DEPTNO', 'NUMBER',   22, 1, 'N'),
  ('DEVEL', 'DEPT', 'DNAME',  'VARCHAR2', 14, 2, 'Y'),
  ('DEVEL', 'EMP', 'EMPNO',    'NUMBER',   22, 1, 'N'),
  ('DEVEL', 'EMP', 'ENAME',    'VARCHAR2', 20, 2, 'Y'),  -- PROD: VARCHAR2(10)
  ('DEVEL', 'EMP', 'JOB',      'VARCHAR2',  9, 3, 'Y'),
  ('DEVEL', 'EMP', 'MGR',      'NUMBER',   22, 4, 'Y'),
  ('DEVEL', 'EMP', 'HIREDATE', 'DATE',      7, 5, 'Y'),
  ('DEVEL', 'EMP', 'SAL',      'NUMBER',   22, 6, 'Y'),
  ('DEVEL', 'EMP', 'COMM',     'NUMBER',   22, 7, 'Y'),  -- PROD: VARCHAR2(10)
  ('DEVEL', 'EMP', 'DEPTNO',   'NUMBER',   22, 8, 'Y'),
  ('DEVEL', 'EMP', 'EMAIL',    'VARCHAR2', 60, 9, 'Y'),  -- DEVEL only
  ('DEVEL', 'EMP_AUDIT', 'EMPNO',      'NUMBER',   22, 1, 'N'),
  ('DEVEL', 'EMP_AUDIT', 'CHANGED_ON', 'DATE',      7, 2, 'N'),
  ('DEVEL', 'EMP_AUDIT', 'CHANGED_BY', 'VARCHAR2', 30, 3, 'N'),
  ('DEVEL', 'JOBS', 'JOB',       'VARCHAR2',  9, 1, 'N'),
  ('DEVEL', 'JOBS', 'CODE',      'VARCHAR2',  4, 2, 'Y'),
  ('DEVEL', 'JOBS', 'CODE2',     'VARCHAR2',  4, 3, 'Y'),
  ('DEVEL', 'JOBS', 'MIN_SAL',   'NUMBER',   22, 4, 'Y'),
  ('DEVEL', 'SALGRADE', 'GRADE', 'NUMBER', 22, 1, 'N'),
  ('DEVEL', 'SALGRADE', 'LOSAL', 'NUMBER', 22, 2, 'Y'),
  ('DEVEL', 'SALGRADE', 'HISAL', 'NUMBER', 22, 3, 'Y'),
  ('DEVEL', 'A_B', 'ID', 'NUMBER', 22, 1, 'N'),
  ('DEVEL', 'AZ',  'ID', 'NUMBER', 22, 1, 'N'),
  ('DEVEL', 'EMP_V',  'EMPNO',  'NUMBER',   22, 1, 'N'),
  ('DEVEL', 'EMP_V',  'ENAME',  'VARCHAR2', 20, 2, 'Y'),
  ('DEVEL', 'EMP_V',  'DNAME',  'VARCHAR2', 14, 3, 'Y'),
  ('DEVEL', 'DEPT_SUMMARY_V', 'DEPTNO',    'NUMBER', 22, 1, 'N'),
  ('DEVEL', 'DEPT_SUMMARY_V', 'HEADCOUNT', 'NUMBER', 22, 2, 'Y');

------------------------------------------------------------------ views
INSERT INTO DBA_VIEWS VALUES
  ('DEVEL', 'EMP_V', 'SELECT e.empno, e.ename, d.dname FROM emp e JOIN dept d ON d.deptno = e.deptno'),
  ('DEVEL', 'DEPT_SUMMARY_V', 'SELECT deptno, COUNT(*) headcount FROM emp GROUP BY deptno');  -- DEVEL only

---------------------------------------------------------- stored programs
INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'RAISE_SALARY', 'PROCEDURE',
'procedure raise_salary(p_empno in number, p_pct in number) is
begin
  -- raises are capped at 20 percent
  update emp
     set sal = sal * (1 + least(p_pct, 20) / 100)
   where empno = p_empno;
end;
');

-- Equal to PROD's copy but for letter case and layout: counts as equal.
INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'HIRE_EMP', 'PROCEDURE',
'procedure hire_emp(p_ename in varchar2, p_job in varchar2, p_deptno in number) is
begin
  insert into emp (empno, ename, job, hiredate, deptno)
  values (emp_seq.nextval, p_ename, p_job, sysdate, p_deptno);
end;
');

INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'FIRE_EMP', 'PROCEDURE',
'procedure fire_emp(p_empno in number) is
begin
  delete from emp where empno = p_empno;
end;
');

INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'GET_GRADE', 'FUNCTION',
'function get_grade(p_sal in number) return number is
  v_grade number;
begin
  select grade into v_grade from salgrade where p_sal between losal and hisal;
  return v_grade;
end;
');

INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'EMP_COUNT', 'FUNCTION',
'function emp_count(p_deptno in number) return number is
  v_count number;
begin
  select count(*) into v_count from emp
   where deptno = p_deptno
     and hiredate <= sysdate;
  return v_count;
end;
');

INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'PAYROLL', 'PACKAGE',
'package payroll is
  procedure run_month(p_month in date);
  function net_pay(p_empno in number) return number;
end payroll;
');

INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'PAYROLL', 'PACKAGE BODY',
'package body payroll is

  c_tax_rate constant number := 0.22;

  procedure run_month(p_month in date) is
  begin
    for r in (select empno from emp) loop
      insert into pay_history (empno, month, amount)
      values (r.empno, trunc(p_month, ''MM''), net_pay(r.empno));
    end loop;
  end run_month;

  function net_pay(p_empno in number) return number is
    v_gross number;
  begin
    select sal + nvl(comm, 0) into v_gross from emp where empno = p_empno;
    return round(v_gross * (1 - c_tax_rate), 2);
  end net_pay;

end payroll;
');

INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'HR_UTIL', 'PACKAGE',
'package hr_util is
  function full_name(p_empno in number) return varchar2;
end hr_util;
');
INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'HR_UTIL', 'PACKAGE BODY',
'package body hr_util is
  function full_name(p_empno in number) return varchar2 is
    v_name emp.ename%type;
  begin
    select ename into v_name from emp where empno = p_empno;
    return initcap(v_name);
  end full_name;
end hr_util;
');

-- A name and a text beyond ASCII, in UTF-8: a UTF-8 locale shows them as
-- written, the columns after each tab lined up. PROD pays 5 %.
INSERT INTO SOURCE_TEXT VALUES ('DEVEL', 'PRIME_ÉTÉ', 'PROCEDURE',
'procedure "PRIME_ÉTÉ"(p_empno in number) is
  -- fr	prime d''été	10 %
  -- ru	бонус лета	10 %
  -- en	summer pay	10 %
begin
  update emp set sal = sal * 1.10 where empno = p_empno;
end;
');

---------------------------------------------------------------- triggers
INSERT INTO DBA_TRIGGERS VALUES
  ('DEVEL', 'EMP_BIU', 'BEFORE EACH ROW', 'INSERT OR UPDATE', 'EMP', 'ENABLED',
'begin
  :new.ename := upper(:new.ename);
  if :new.sal < 0 then
    raise_application_error(-20001, ''Salary must not be negative'');
  end if;
end;
'),
  ('DEVEL', 'DEPT_BI', 'BEFORE EACH ROW', 'INSERT', 'DEPT', 'ENABLED',
'begin
  :new.dname := upper(:new.dname);
end;
'),
  ('DEVEL', 'EMP_AUDIT_TRG', 'AFTER EACH ROW', 'UPDATE', 'EMP', 'ENABLED',
'begin
  insert into emp_audit (empno, changed_on, changed_by)
  values (:old.empno, sysdate, user);
end;
');

------------------------------------------------------------- constraints
-- (owner, name, type, table, condition, r_owner, r_constraint, delete rule, status)
INSERT INTO DBA_CONSTRAINTS VALUES
  ('DEVEL', 'PK_DEPT',      'P', 'DEPT',      NULL, NULL, NULL, NULL, 'ENABLED'),
  ('DEVEL', 'PK_EMP',       'P', 'EMP',       NULL, NULL, NULL, NULL, 'ENABLED'),
  ('DEVEL', 'PK_JOBS',      'P', 'JOBS',      NULL, NULL, NULL, NULL, 'ENABLED'),   -- PROD: DISABLED
  ('DEVEL', 'PK_EMP_AUDIT', 'P', 'EMP_AUDIT', NULL, NULL, NULL, NULL, 'ENABLED'),   -- DEVEL only
  ('DEVEL', 'PK_SALGRADE',  'P', 'SALGRADE',  NULL, NULL, NULL, NULL, 'ENABLED'),   -- PROD keys (GRADE, LOSAL)
  ('DEVEL', 'FK_EMP_DEPT',  'R', 'EMP', NULL, 'DEVEL', 'PK_DEPT', 'CASCADE',   'ENABLED'),  -- PROD: NO ACTION
  ('DEVEL', 'FK_EMP_MGR',   'R', 'EMP', NULL, 'DEVEL', 'PK_EMP',  'NO ACTION', 'ENABLED'),
  ('DEVEL', 'FK_EMP_JOB',   'R', 'EMP', NULL, 'DEVEL', 'PK_JOBS', 'NO ACTION', 'ENABLED'),  -- DEVEL only
  ('DEVEL', 'SYS_C0011021', 'C', 'EMP',  '"EMPNO" IS NOT NULL', NULL, NULL, NULL, 'ENABLED'),
  ('DEVEL', 'CK_EMP_SAL',   'C', 'EMP',  'sal > 0',             NULL, NULL, NULL, 'ENABLED'),
  ('DEVEL', 'CK_EMP_COMM',  'C', 'EMP',  'comm >= 0',           NULL, NULL, NULL, 'ENABLED'),  -- PROD: comm between 0 and 5000
  ('DEVEL', 'CK_JOBS_MIN',  'C', 'JOBS', 'min_sal >= 1000',     NULL, NULL, NULL, 'ENABLED'),  -- PROD: DISABLED
  ('DEVEL', 'SYS_C0011030', 'C', 'DEPT', '"DEPTNO" IS NOT NULL', NULL, NULL, NULL, 'ENABLED'),
  ('DEVEL', 'CK_AUDIT_BY',  'C', 'EMP_AUDIT', 'changed_by = upper(changed_by)', NULL, NULL, NULL, 'ENABLED');

INSERT INTO DBA_CONS_COLUMNS VALUES
  ('DEVEL', 'PK_DEPT',      'DEPT',      'DEPTNO', 1),
  ('DEVEL', 'PK_EMP',       'EMP',       'EMPNO',  1),
  ('DEVEL', 'PK_JOBS',      'JOBS',      'JOB',    1),
  ('DEVEL', 'PK_EMP_AUDIT', 'EMP_AUDIT', 'EMPNO',  1),
  ('DEVEL', 'PK_EMP_AUDIT', 'EMP_AUDIT', 'CHANGED_ON', 2),
  ('DEVEL', 'PK_SALGRADE',  'SALGRADE',  'GRADE',  1),
  ('DEVEL', 'FK_EMP_DEPT',  'EMP',       'DEPTNO', 1),
  ('DEVEL', 'FK_EMP_MGR',   'EMP',       'MGR',    1),
  ('DEVEL', 'FK_EMP_JOB',   'EMP',       'JOB',    1),
  ('DEVEL', 'SYS_C0011021', 'EMP',       'EMPNO',  NULL),
  ('DEVEL', 'CK_EMP_SAL',   'EMP',       'SAL',    NULL),
  ('DEVEL', 'CK_EMP_COMM',  'EMP',       'COMM',   NULL),
  ('DEVEL', 'CK_JOBS_MIN',  'JOBS',      'MIN_SAL', NULL),
  ('DEVEL', 'SYS_C0011030', 'DEPT',      'DEPTNO', NULL),
  ('DEVEL', 'CK_AUDIT_BY',  'EMP_AUDIT', 'CHANGED_BY', NULL);

----------------------------------------------------------------- indexes
-- (index owner, index, table owner, table, column, position, length)
INSERT INTO DBA_IND_COLUMNS VALUES
  ('DEVEL', 'PK_DEPT',      'DEVEL', 'DEPT', 'DEPTNO', 1, 22),
  ('DEVEL', 'PK_EMP',       'DEVEL', 'EMP',  'EMPNO',  1, 22),
  ('DEVEL', 'EMP_ENAME_IX', 'DEVEL', 'EMP',  'ENAME',  1, 20),
  ('DEVEL', 'EMP_DEPT_IX',  'DEVEL', 'EMP',  'DEPTNO', 1, 22),   -- PROD: (DEPTNO, JOB)
  ('DEVEL', 'EMP_EMAIL_UX', 'DEVEL', 'EMP',  'EMAIL',  1, 60),   -- DEVEL only
  ('DEVEL', 'PK_JOBS',      'DEVEL', 'JOBS', 'JOB',    1, 9),
  ('DEVEL', 'JOBS_CODE_IX', 'DEVEL', 'JOBS', 'CODE2',  1, 4),    -- CODE must not be folded into CODE2
  ('DEVEL', 'JOBS_CODE_IX', 'DEVEL', 'JOBS', 'CODE',   2, 4),
  ('DEVEL', 'PK_EMP_AUDIT', 'DEVEL', 'EMP_AUDIT', 'EMPNO', 1, 22),
  ('DEVEL', 'PK_EMP_AUDIT', 'DEVEL', 'EMP_AUDIT', 'CHANGED_ON', 2, 7);
