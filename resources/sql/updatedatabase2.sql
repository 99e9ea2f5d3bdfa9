-- Placeholder for the schema upgrade to version 2.
CREATE TABLE test (
    id INTEGER
);
DROP TABLE test;
