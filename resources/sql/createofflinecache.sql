-- Offline copies in the encrypted data database: the answers the windows received and the files read or pinned.
-- Added to a database of version 1 when it lacks them; older programs ignore the tables.
CREATE TABLE offline_cache (
    key_hash CHAR(64) NOT NULL PRIMARY KEY,
    scope VARCHAR(500) NOT NULL,
    cmd INTEGER NOT NULL,
    expr VARCHAR(2000) NOT NULL,
    expr2 VARCHAR(2000) NOT NULL,
    answer BLOB SUB_TYPE 0,
    digest CHAR(64) NOT NULL,
    bytes BIGINT NOT NULL,
    stored_at BIGINT NOT NULL,
    used_at BIGINT NOT NULL,
    pinned_by VARCHAR(64) DEFAULT '' NOT NULL
);
CREATE TABLE offline_pin (
    pin_key VARCHAR(64) NOT NULL PRIMARY KEY,
    scope VARCHAR(500) NOT NULL,
    kind INTEGER NOT NULL,
    bold_id INTEGER NOT NULL,
    title VARCHAR(1000) NOT NULL,
    pinned_at BIGINT NOT NULL
);
