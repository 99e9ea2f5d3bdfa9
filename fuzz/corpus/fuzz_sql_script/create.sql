-- The key/value table of the meta database: app settings, global header, last tab.
CREATE TABLE meta (
    tag VARCHAR(255) NOT NULL,
    val VARCHAR(2000) NOT NULL
);
