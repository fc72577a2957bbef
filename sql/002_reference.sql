-- Reference rows every company starts with.

INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width) VALUES
    ('ФА', 'Фактура за продажба', 'sell', 'Продажби', 'auto', 10),
    ('ФП', 'Фактура за покупка', 'buy', 'Покупки', 'external', 0),
    ('ПР', 'Протокол по чл. 117 ЗДДС', 'vop', 'Покупки', 'auto', 10),
    ('БИ', 'Банково извлечение', 'bank', 'Банка', 'auto', 0),
    ('ПКО', 'Приходен касов ордер', 'cash', 'Каса', 'auto', 0),
    ('РКО', 'Разходен касов ордер', 'cash', 'Каса', 'auto', 0),
    ('МО', 'Мемориален ордер', 'order', 'Общ', 'auto', 0),
    ('ВЗ', 'Ведомост за заплати', 'payroll', 'ТРЗ', 'auto', 0),
    ('СР', 'Складова разписка', 'stock', 'Склад', 'auto', 0),
    ('СТ', 'Сторно', 'storno', 'Общ', 'original', 0) ON CONFLICT (code) DO NOTHING;

INSERT INTO doc_series (type_code, next_no) SELECT code, 1 FROM doc_types WHERE numbering = 'auto' ON CONFLICT (type_code) DO NOTHING;

INSERT INTO vat_deals (code, name, rate_micros, reporting) VALUES
    ('20', 'Облагаема доставка', 20000000, 'Дневник за продажбите, к. 11 и 12'),
    ('09', 'Настаняване в хотели и подобни', 9000000, 'Дневник за продажбите'),
    ('ВОД', 'Вътреобщностна доставка', 0, 'Дневник за продажбите и VIES декларация'),
    ('ИЗН', 'Износ извън ЕС', 0, 'Дневник за продажбите'),
    ('ВОП', 'Вътреобщностно придобиване', 20000000, 'Протокол по чл. 117 · продажби к. 13 и 15, покупки к. 10 и 11'),
    ('ОН', 'Обратно начисляване по чл. 82', 20000000, 'Протокол по чл. 117'),
    ('ОСВ', 'Освободена доставка', NULL, 'Дневник за продажбите'),
    ('ПДК', 'Покупка с пълен данъчен кредит', 20000000, 'Дневник за покупките, к. 10 и 11'),
    ('БДК', 'Покупка без право на данъчен кредит', NULL, 'Дневник за покупките, к. 9') ON CONFLICT (code) DO NOTHING;

INSERT INTO legal_params (key, valid_from, value) VALUES
    ('vat.rate.standard', '2007-01-01', '20'),
    ('vat.rate.reduced', '2020-07-01', '9'),
    ('currency.functional', '2026-01-01', 'EUR'),
    ('currency.bgn_per_eur', '1999-01-01', '1.95583') ON CONFLICT (key, valid_from) DO NOTHING;

INSERT INTO settings (key, value) VALUES
    ('auto_vat', '1'),
    ('check_duplicates', '1'),
    ('show_bgn', '0'),
    ('backup_on_close', '1'),
    ('two_factor', '1') ON CONFLICT (key) DO NOTHING;
