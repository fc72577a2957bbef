import QtQuick
import QtTest
import Tuvel

// The application controller as the interface reads it: the singleton App over the runner's company.
TestCase {
    name: "App"

    SignalSpy {
        id: toasts
        target: App
        signalName: "toastRequested"
    }

    function test_company() {
        verify(App.hasCompany)
        compare(App.companyName, "Тест ООД")
        compare(App.companyFile, "company.orx")
        compare(App.userName, "Администратор")
        verify(!App.needsSignIn)
        verify(App.canEdit && App.canClose && App.canAdmin)
        verify(App.can("ops.view"))
        compare(App.periodLabel, "03.2026")
        compare(App.draftCount, 0)
        compare(App.undoLabel, "")
        compare(App.version, "1.0.1")
        verify(App.pointsPerPixel > 0)
    }

    function test_toast() {
        toasts.clear()
        App.notifyError("Грешка")
        compare(toasts.count, 1)
        compare(toasts.signalArguments[0][0], "Грешка")
        compare(toasts.signalArguments[0][1], true)
        verify(!App.undoLast())
        compare(App.undoQuestion(), "")
    }
}
