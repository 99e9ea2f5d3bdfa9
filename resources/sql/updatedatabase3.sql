-- Placeholder for the schema upgrade to version 3.
CREATE TABLE test (
    id INTEGER
);
DROP TABLE test;
