import QtQuick
import QtTest
import Tuvel

// The form element is creatable from QML and answers for the open company.
TestCase {
    name: "Forms"

    Forms { id: forms }

    function test_describesAndRefuses() {
        var spec = forms.form("security")
        compare(spec.title, "Политика за вход")
        compare(spec.fields.length, 3)
        compare(spec.fields[0].key, "minLength")
        compare(Object.keys(forms.form("Login")).length, 0)
        var r = forms.submit("nonsense", {})
        compare(r.ok, false)
        compare(r.error, "Непозната форма.")
    }
}
