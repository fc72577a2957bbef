-- Lines of the balance sheet and the income statement, the mapping of accounts to them,
-- and the closing entry of the year.

INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width)
VALUES ('ПС', 'Приключвателна статия', 'order', 'Общ', 'auto', 0) ON CONFLICT (code) DO NOTHING;
INSERT INTO doc_series (type_code, next_no) VALUES ('ПС', 1) ON CONFLICT (type_code) DO NOTHING;

CREATE TABLE statement_lines (
    statement TEXT NOT NULL CHECK (statement IN ('BS', 'PL')),
    code TEXT NOT NULL,
    sort INTEGER NOT NULL,
    label TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('header', 'line', 'total')),
    parent TEXT,
    formula TEXT,
    PRIMARY KEY (statement, code)
);

CREATE TABLE statement_map (
    statement TEXT NOT NULL,
    prefix TEXT NOT NULL,
    measure TEXT NOT NULL CHECK (measure IN ('balance', 'credit_minus', 'debit_balance', 'credit_balance', 'result', 'debit_turnover', 'credit_turnover', 'net_debit', 'net_credit')),
    line_code TEXT NOT NULL,
    PRIMARY KEY (statement, prefix, measure),
    FOREIGN KEY (statement, line_code) REFERENCES statement_lines (statement, code)
);

INSERT INTO statement_lines (statement, code, sort, label, kind, parent, formula) VALUES
    ('BS', 'A', 10, 'Актив', 'header', NULL, NULL),
    ('BS', 'A.A', 20, 'А. Дълготрайни активи по балансова стойност', 'line', NULL, NULL),
    ('BS', 'A.B', 30, 'Б. Материални запаси', 'line', NULL, NULL),
    ('BS', 'A.V', 40, 'В. Вземания', 'line', NULL, NULL),
    ('BS', 'A.G', 50, 'Г. Парични средства', 'line', NULL, NULL),
    ('BS', 'A.T', 60, 'Сума на актива', 'total', NULL, 'A.A+A.B+A.V+A.G'),
    ('BS', 'P', 70, 'Пасив', 'header', NULL, NULL),
    ('BS', 'P.A', 80, 'А. Собствен капитал', 'total', NULL, 'P.A1+P.A2+P.A3+P.A4'),
    ('BS', 'P.A1', 90, 'Основен капитал', 'line', 'P.A', NULL),
    ('BS', 'P.A2', 100, 'Резерви', 'line', 'P.A', NULL),
    ('BS', 'P.A3', 110, 'Натрупана печалба (загуба) от минали години и от текущата година', 'line', 'P.A', NULL),
    ('BS', 'P.A4', 120, 'Текущ резултат (неприключени приходи и разходи)', 'line', 'P.A', NULL),
    ('BS', 'P.B', 130, 'Б. Задължения', 'line', NULL, NULL),
    ('BS', 'P.T', 140, 'Сума на пасива', 'total', NULL, 'P.A+P.B');

INSERT INTO statement_map (statement, prefix, measure, line_code) VALUES
    ('BS', '10', 'credit_minus', 'P.A1'),
    ('BS', '11', 'credit_minus', 'P.A2'),
    ('BS', '12', 'credit_minus', 'P.A3'),
    ('BS', '15', 'credit_minus', 'P.B'),
    ('BS', '16', 'credit_minus', 'P.B'),
    ('BS', '2', 'balance', 'A.A'),
    ('BS', '3', 'balance', 'A.B'),
    ('BS', '4', 'debit_balance', 'A.V'),
    ('BS', '4', 'credit_balance', 'P.B'),
    ('BS', '5', 'balance', 'A.G'),
    ('BS', '6', 'result', 'P.A4'),
    ('BS', '7', 'result', 'P.A4');

INSERT INTO statement_lines (statement, code, sort, label, kind, parent, formula) VALUES
    ('PL', 'R', 10, 'Приходи', 'header', NULL, NULL),
    ('PL', 'R1', 20, 'Нетни приходи от продажби на стоки', 'line', NULL, NULL),
    ('PL', 'R2', 30, 'Нетни приходи от продажби на услуги', 'line', NULL, NULL),
    ('PL', 'R3', 40, 'Други приходи', 'line', NULL, NULL),
    ('PL', 'R4', 50, 'Финансови приходи', 'line', NULL, NULL),
    ('PL', 'RT', 60, 'Общо приходи', 'total', NULL, 'R1+R2+R3+R4'),
    ('PL', 'E', 70, 'Разходи', 'header', NULL, NULL),
    ('PL', 'E1', 80, 'Отчетна стойност на продадените стоки', 'line', NULL, NULL),
    ('PL', 'E2', 90, 'Разходи за материали', 'line', NULL, NULL),
    ('PL', 'E3', 100, 'Разходи за външни услуги', 'line', NULL, NULL),
    ('PL', 'E4', 110, 'Разходи за амортизация', 'line', NULL, NULL),
    ('PL', 'E5', 120, 'Разходи за заплати', 'line', NULL, NULL),
    ('PL', 'E6', 130, 'Разходи за осигуровки', 'line', NULL, NULL),
    ('PL', 'E7', 140, 'Други разходи', 'line', NULL, NULL),
    ('PL', 'E8', 150, 'Финансови разходи', 'line', NULL, NULL),
    ('PL', 'ET', 160, 'Общо разходи', 'total', NULL, 'E1+E2+E3+E4+E5+E6+E7+E8'),
    ('PL', 'RES', 170, 'Счетоводна печалба (загуба)', 'total', NULL, 'RT-ET');

INSERT INTO statement_map (statement, prefix, measure, line_code) VALUES
    ('PL', '702', 'credit_turnover', 'R1'),
    ('PL', '702', 'debit_turnover', 'E1'),
    ('PL', '703', 'net_credit', 'R2'),
    ('PL', '7', 'net_credit', 'R3'),
    ('PL', '72', 'net_credit', 'R4'),
    ('PL', '601', 'net_debit', 'E2'),
    ('PL', '602', 'net_debit', 'E3'),
    ('PL', '603', 'net_debit', 'E4'),
    ('PL', '604', 'net_debit', 'E5'),
    ('PL', '605', 'net_debit', 'E6'),
    ('PL', '6', 'net_debit', 'E7'),
    ('PL', '62', 'net_debit', 'E8');
