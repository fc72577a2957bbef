-- Interface II: the columns a user hid in a view, their titles one on a line.

CREATE TABLE view_columns (
    user_name TEXT NOT NULL,
    "view" TEXT NOT NULL,
    hidden TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (user_name, "view")
);
