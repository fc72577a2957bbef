-- The paid leave days a year an employee is due, by the year from which they hold until the next row's year; the
-- years before the first row take its days. A change in the employee's file holds from a year on, and the years
-- before keep their own. An older file's employees take the days they have now for every year, the earlier ones
-- too.
CREATE TABLE employee_leave_years (
    employee_id INTEGER NOT NULL REFERENCES employees (id) ON DELETE CASCADE,
    from_year INTEGER NOT NULL,
    days INTEGER NOT NULL,
    PRIMARY KEY (employee_id, from_year)
);
INSERT INTO employee_leave_years (employee_id, from_year, days)
SELECT id, CAST(substr(hired_on, 1, 4) AS INTEGER), leave_days FROM employees;
