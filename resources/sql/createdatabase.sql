-- The key/value table of the encrypted data database: connection settings, sort orders, menu entries.
CREATE TABLE meta (
    tag VARCHAR(255) NOT NULL,
    val VARCHAR(2000) NOT NULL
);
