SET TERM ^ ;
CREATE PROCEDURE p AS BEGIN x = 'a;''b'; END^
SET TERM ; ^
/* c; */ SELECT "x;y" FROM t; -- d;
