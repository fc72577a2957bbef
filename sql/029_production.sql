-- Production by recipes and production orders.

CREATE TABLE recipes (
    id INTEGER PRIMARY KEY,
    item_id INTEGER NOT NULL REFERENCES stock_items (id),
    name TEXT NOT NULL,
    output_qty_milli INTEGER NOT NULL CHECK (output_qty_milli > 0),
    active INTEGER NOT NULL DEFAULT 1,
    note TEXT NOT NULL DEFAULT ''
);

CREATE TABLE recipe_lines (
    id INTEGER PRIMARY KEY,
    recipe_id INTEGER NOT NULL REFERENCES recipes (id) ON DELETE CASCADE,
    item_id INTEGER NOT NULL REFERENCES stock_items (id),
    qty_milli INTEGER NOT NULL CHECK (qty_milli > 0),
    waste_micros INTEGER NOT NULL DEFAULT 0,
    UNIQUE (recipe_id, item_id)
);

CREATE TABLE recipe_costs (
    id INTEGER PRIMARY KEY,
    recipe_id INTEGER NOT NULL REFERENCES recipes (id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0)
);

CREATE TABLE production_orders (
    id INTEGER PRIMARY KEY,
    order_no TEXT NOT NULL UNIQUE,
    recipe_id INTEGER NOT NULL REFERENCES recipes (id),
    item_id INTEGER NOT NULL REFERENCES stock_items (id),
    order_date TEXT NOT NULL,
    planned_qty_milli INTEGER NOT NULL CHECK (planned_qty_milli > 0),
    produced_qty_milli INTEGER NOT NULL DEFAULT 0,
    warehouse_id INTEGER NOT NULL DEFAULT 1,
    wip_account TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'done')),
    note TEXT NOT NULL DEFAULT '',
    created_by TEXT NOT NULL DEFAULT ''
);

CREATE TABLE production_entries (
    id INTEGER PRIMARY KEY,
    order_id INTEGER NOT NULL REFERENCES production_orders (id) ON DELETE CASCADE,
    entry_date TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('material', 'cost', 'output')),
    item_id INTEGER REFERENCES stock_items (id),
    qty_milli INTEGER NOT NULL DEFAULT 0,
    amount_cents INTEGER NOT NULL DEFAULT 0,
    title TEXT NOT NULL DEFAULT '',
    document_id INTEGER REFERENCES documents (id) ON DELETE CASCADE
);
CREATE INDEX production_entries_order ON production_entries (order_id, kind);

INSERT INTO settings (key, value) VALUES ('production.wip_account', '') ON CONFLICT (key) DO NOTHING;
