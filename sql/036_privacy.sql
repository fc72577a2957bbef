-- Security II: the register of personal-data processing, and the mark of a person whose data were erased.

CREATE TABLE processing_register (
    id INTEGER PRIMARY KEY,
    activity TEXT NOT NULL CHECK (activity <> ''),
    purpose TEXT NOT NULL DEFAULT '',
    subjects TEXT NOT NULL DEFAULT '',
    data TEXT NOT NULL DEFAULT '',
    recipients TEXT NOT NULL DEFAULT '',
    retention TEXT NOT NULL DEFAULT '',
    basis TEXT NOT NULL DEFAULT '',
    measures TEXT NOT NULL DEFAULT ''
);
-- What the program itself keeps of persons; the basis and the retention are for the company to write.
INSERT INTO processing_register (activity, purpose, subjects, data, recipients, measures) VALUES ('Заплати и осигуровки', 'Изчисляване и изплащане на възнаграждения; декларации и файлове към НАП и НОИ', 'Служители и лица по граждански договори', 'Име, ЕГН или ЛНЧ, дата на раждане, адрес, телефон, имейл, банкова сметка, възнаграждения, отсъствия, болнични листове', 'НАП, НОИ, банки', 'Права по роли, одитна следа, архиви, шифрован архив с парола');
INSERT INTO processing_register (activity, purpose, subjects, data, recipients, measures) VALUES ('Разчети с контрагенти', 'Фактури, плащания и счетоводно отчитане', 'Контрагенти физически лица и лица за контакт', 'Име, ЕГН или ЕИК, адрес, имейл, банкова сметка, документи и разчети', 'НАП, банки, получатели на документите', 'Права по роли, одитна следа, архиви');
INSERT INTO processing_register (activity, purpose, subjects, data, recipients, measures) VALUES ('Потребители на програмата', 'Вход в програмата, права и одитна следа', 'Лицата, които работят с програмата', 'Име, роля, действия в програмата, опити за вход', '', 'Пароли с хеш, код от приложение, заключване при неуспешни опити');

ALTER TABLE employees ADD COLUMN anonymised INTEGER NOT NULL DEFAULT 0;
ALTER TABLE partners ADD COLUMN anonymised INTEGER NOT NULL DEFAULT 0;

INSERT INTO settings (key, value) VALUES ('gdpr.keep_years', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('security.disk_notice', '1') ON CONFLICT (key) DO NOTHING;
