-- PROD: the production copy of the same application, one release behind
-- DEVEL, with a table and a view of its own and a few local fixes.

----------------------------------------------------------------- tables
INSERT INTO DBA_TABLES VALUES
  ('PROD', 'BONUS'),                                              -- PROD only
  ('PROD', 'DEPT'), ('PROD', 'EMP'), ('PROD', 'JOBS'), ('PROD', 'SALGRADE'),
  ('PROD', 'A_B'), ('PROD', 'AZ');

------------------------------------------------- columns of tables and views
INSERT INTO DBA_TAB_COLUMNS VALUES
  ('PROD', 'BONUS', 'ENAME', 'VARCHAR2', 10, 1, 'Y'),
  ('PROD', 'BONUS', 'SAL',   'NUMBER',   22, 2, 'Y'),
  ('PROD', 'DEPT', 'DEPTNO', 'NUMBER',   22, 1, 'N'),
  ('PROD', 'DEPT', 'DNAME',  'VARCHAR2', 14, 2, 'Y'),
  ('PROD', 'DEPT', 'LOC',    'VARCHAR2', 13, 3, 'Y'),  -- PROD only
  ('PROD', 'EMP', 'EMPNO',    'NUMBER',   22, 1, 'N'),
  ('PROD', 'EMP', 'ENAME',    'VARCHAR2', 10, 2, 'Y'),
  ('PROD', 'EMP', 'JOB',      'VARCHAR2',  9, 3, 'Y'),
  ('PROD', 'EMP', 'MGR',      'NUMBER',   22, 4, 'Y'),
  ('PROD', 'EMP', 'HIREDATE', 'DATE',      7, 5, 'Y'),
  ('PROD', 'EMP', 'SAL',      'NUMBER',   22, 6, 'Y'),
  ('PROD', 'EMP', 'COMM',     'VARCHAR2', 10, 7, 'Y'),
  ('PROD', 'EMP', 'DEPTNO',   'NUMBER',   22, 8, 'Y'),
  ('PROD', 'JOBS', 'JOB',       'VARCHAR2',  9, 1, 'N'),
  ('PROD', 'JOBS', 'CODE',      'VARCHAR2',  4, 2, 'Y'),
  ('PROD', 'JOBS', 'CODE2',     'VARCHAR2',  4, 3, 'Y'),
  ('PROD', 'JOBS', 'MIN_SAL',   'NUMBER',   22, 4, 'Y'),
  ('PROD', 'SALGRADE', 'GRADE', 'NUMBER', 22, 1, 'N'),
  ('PROD', 'SALGRADE', 'LOSAL', 'NUMBER', 22, 2, 'N'),
  ('PROD', 'SALGRADE', 'HISAL', 'NUMBER', 22, 3, 'Y'),
  ('PROD', 'A_B', 'ID', 'NUMBER', 22, 1, 'N'),
  ('PROD', 'AZ',  'ID', 'NUMBER', 22, 1, 'N'),
  ('PROD', 'EMP_V',  'EMPNO',  'NUMBER',   22, 1, 'N'),
  ('PROD', 'EMP_V',  'ENAME',  'VARCHAR2', 10, 2, 'Y'),
  ('PROD', 'EMP_V',  'DNAME',  'VARCHAR2', 14, 3, 'Y'),
  ('PROD', 'SAL_V',  'EMPNO',  'NUMBER',   22, 1, 'N'),
  ('PROD', 'SAL_V',  'SAL',    'NUMBER',   22, 2, 'Y');

------------------------------------------------------------------ views
INSERT INTO DBA_VIEWS VALUES
  ('PROD', 'EMP_V', 'SELECT e.empno, e.ename, d.dname FROM emp e, dept d WHERE d.deptno = e.deptno'),
  ('PROD', 'SAL_V', 'SELECT empno, sal FROM emp');                 -- PROD only

---------------------------------------------------------- stored programs
INSERT INTO SOURCE_TEXT VALUES ('PROD', 'RAISE_SALARY', 'PROCEDURE',
'procedure raise_salary(p_empno in number, p_pct in number) is
begin
  update emp
     set sal = sal * (1 + p_pct / 100)
   where empno = p_empno;
end;
');

INSERT INTO SOURCE_TEXT VALUES ('PROD', 'HIRE_EMP', 'PROCEDURE',
'PROCEDURE HIRE_EMP(P_ENAME IN VARCHAR2, P_JOB IN VARCHAR2, P_DEPTNO IN NUMBER) IS
BEGIN
    INSERT INTO EMP (EMPNO, ENAME, JOB, HIREDATE, DEPTNO)
        VALUES (EMP_SEQ.NEXTVAL, P_ENAME, P_JOB, SYSDATE, P_DEPTNO);
END;
');

INSERT INTO SOURCE_TEXT VALUES ('PROD', 'GET_GRADE', 'FUNCTION',
'function get_grade(p_sal in number) return number is
  v_grade number;
begin
  select grade into v_grade from salgrade where p_sal between losal and hisal;
  return v_grade;
end;
');

INSERT INTO SOURCE_TEXT VALUES ('PROD', 'EMP_COUNT', 'FUNCTION',
'function emp_count(p_deptno in number) return number is
  v_count number;
begin
  select count(*) into v_count from emp where deptno = p_deptno;
  return v_count;
end;
');

INSERT INTO SOURCE_TEXT VALUES ('PROD', 'DEPT_NAME', 'FUNCTION',
'function dept_name(p_deptno in number) return varchar2 is
  v_name dept.dname%type;
begin
  select dname into v_name from dept where deptno = p_deptno;
  return v_name;
end;
');

INSERT INTO SOURCE_TEXT VALUES ('PROD', 'PAYROLL', 'PACKAGE',
'package payroll is
  procedure run_month(p_month in date);
  function net_pay(p_empno in number) return number;
end payroll;
');

INSERT INTO SOURCE_TEXT VALUES ('PROD', 'PAYROLL', 'PACKAGE BODY',
'package body payroll is

  c_tax_rate constant number := 0.25;

  procedure run_month(p_month in date) is
  begin
    for r in (select empno from emp) loop
      insert into pay_history (empno, month, amount)
      values (r.empno, trunc(p_month, ''MM''), net_pay(r.empno));
    end loop;
    commit;
  end run_month;

  function net_pay(p_empno in number) return number is
    v_gross number;
  begin
    select sal into v_gross from emp where empno = p_empno;
    return round(v_gross * (1 - c_tax_rate), 2);
  end net_pay;

end payroll;
');

INSERT INTO SOURCE_TEXT VALUES ('PROD', 'PRIME_ÉTÉ', 'PROCEDURE',
'procedure "PRIME_ÉTÉ"(p_empno in number) is
  -- fr	prime d''été	5 %
  -- ru	бонус лета	5 %
  -- en	summer pay	5 %
begin
  update emp set sal = sal * 1.05 where empno = p_empno;
end;
');

---------------------------------------------------------------- triggers
INSERT INTO DBA_TRIGGERS VALUES
  ('PROD', 'EMP_BIU', 'BEFORE EACH ROW', 'INSERT OR UPDATE', 'EMP', 'ENABLED',
'begin
  :new.ename := upper(:new.ename);
end;
'),
  ('PROD', 'DEPT_BI', 'BEFORE EACH ROW', 'INSERT', 'DEPT', 'ENABLED',
'BEGIN
  :NEW.DNAME := UPPER(:NEW.DNAME);
END;
');

------------------------------------------------------------- constraints
INSERT INTO DBA_CONSTRAINTS VALUES
  ('PROD', 'PK_BONUS',     'P', 'BONUS',    NULL, NULL, NULL, NULL, 'ENABLED'),   -- PROD only
  ('PROD', 'PK_DEPT',      'P', 'DEPT',     NULL, NULL, NULL, NULL, 'ENABLED'),
  ('PROD', 'PK_EMP',       'P', 'EMP',      NULL, NULL, NULL, NULL, 'ENABLED'),
  ('PROD', 'PK_JOBS',      'P', 'JOBS',     NULL, NULL, NULL, NULL, 'DISABLED'),
  ('PROD', 'PK_SALGRADE',  'P', 'SALGRADE', NULL, NULL, NULL, NULL, 'ENABLED'),
  ('PROD', 'FK_EMP_DEPT',  'R', 'EMP', NULL, 'PROD', 'PK_DEPT', 'NO ACTION', 'ENABLED'),
  ('PROD', 'FK_EMP_MGR',   'R', 'EMP', NULL, 'PROD', 'PK_EMP',  'NO ACTION', 'ENABLED'),
  ('PROD', 'SYS_C0011021', 'C', 'EMP',  '"EMPNO" IS NOT NULL', NULL, NULL, NULL, 'ENABLED'),
  ('PROD', 'CK_EMP_SAL',   'C', 'EMP',  'sal > 0',             NULL, NULL, NULL, 'ENABLED'),
  ('PROD', 'CK_EMP_COMM',  'C', 'EMP',  'comm between 0 and 5000', NULL, NULL, NULL, 'ENABLED'),
  ('PROD', 'CK_JOBS_MIN',  'C', 'JOBS', 'min_sal >= 1000',     NULL, NULL, NULL, 'DISABLED'),
  ('PROD', 'SYS_C0011030', 'C', 'DEPT', '"DEPTNO" IS NOT NULL', NULL, NULL, NULL, 'ENABLED'),
  ('PROD', 'CK_DEPT_LOC',  'C', 'DEPT', 'loc = upper(loc)',    NULL, NULL, NULL, 'ENABLED');  -- PROD only

INSERT INTO DBA_CONS_COLUMNS VALUES
  ('PROD', 'PK_BONUS',     'BONUS',    'ENAME',  1),
  ('PROD', 'PK_DEPT',      'DEPT',     'DEPTNO', 1),
  ('PROD', 'PK_EMP',       'EMP',      'EMPNO',  1),
  ('PROD', 'PK_JOBS',      'JOBS',     'JOB',    1),
  ('PROD', 'PK_SALGRADE',  'SALGRADE', 'GRADE',  1),
  ('PROD', 'PK_SALGRADE',  'SALGRADE', 'LOSAL',  2),
  ('PROD', 'FK_EMP_DEPT',  'EMP',      'DEPTNO', 1),
  ('PROD', 'FK_EMP_MGR',   'EMP',      'MGR',    1),
  ('PROD', 'SYS_C0011021', 'EMP',      'EMPNO',  NULL),
  ('PROD', 'CK_EMP_SAL',   'EMP',      'SAL',    NULL),
  ('PROD', 'CK_EMP_COMM',  'EMP',      'COMM',   NULL),
  ('PROD', 'CK_JOBS_MIN',  'JOBS',     'MIN_SAL', NULL),
  ('PROD', 'SYS_C0011030', 'DEPT',     'DEPTNO', NULL),
  ('PROD', 'CK_DEPT_LOC',  'DEPT',     'LOC',    NULL);

----------------------------------------------------------------- indexes
INSERT INTO DBA_IND_COLUMNS VALUES
  ('PROD', 'PK_BONUS',     'PROD', 'BONUS', 'ENAME',  1, 10),
  ('PROD', 'PK_DEPT',      'PROD', 'DEPT',  'DEPTNO', 1, 22),
  ('PROD', 'PK_EMP',       'PROD', 'EMP',   'EMPNO',  1, 22),
  ('PROD', 'EMP_ENAME_IX', 'PROD', 'EMP',   'ENAME',  1, 10),
  ('PROD', 'EMP_DEPT_IX',  'PROD', 'EMP',   'DEPTNO', 1, 22),
  ('PROD', 'EMP_DEPT_IX',  'PROD', 'EMP',   'JOB',    2, 9),
  ('PROD', 'PK_JOBS',      'PROD', 'JOBS',  'JOB',    1, 9),
  ('PROD', 'JOBS_CODE_IX', 'PROD', 'JOBS',  'CODE2',  1, 4),
  ('PROD', 'JOBS_CODE_IX', 'PROD', 'JOBS',  'CODE',   2, 4),
  ('PROD', 'PK_SALGRADE',  'PROD', 'SALGRADE', 'GRADE', 1, 22),
  ('PROD', 'PK_SALGRADE',  'PROD', 'SALGRADE', 'LOSAL', 2, 22);
