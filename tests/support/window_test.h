// Window tests reach the program's controls, menu actions and timers by their
// object names, never through the window's members, and share the set-up the
// window tests repeat.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cxxabi.h>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/window_harness.h"
#include "ui/log_view.h"
#include "ui/widgets.h"

namespace hb::test {

// Finds objects by name in a main window and its secondary windows (which are
// its children). A lookup names exactly one object of the asked type, or the
// test fails with the name; a missing control ends the test at once. A name
// that repeats is told apart by a container's name before it: "BridgeDiagram/Label27".
class NamedParts {
public:
    explicit NamedParts(QObject& main) : main_(main) {}

    // The one T named `name` in the main window or one of its secondary windows.
    template <class T>
    T& widget(const char* name) const {
        return lookup<T>(main_, name);
    }
    // The one T named `name` inside `container` (names repeat from window to window).
    template <class T>
    T& widgetIn(const QObject& container, const char* name) const {
        return lookup<T>(const_cast<QObject&>(container), name);
    }
    QAction& action(const char* name) const { return lookup<QAction>(main_, name); }
    QTimer& timer(const char* name) const { return lookup<QTimer>(main_, name); }

private:
    template <class T>
    static std::string typeName() {
        int status = 0;
        char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
        std::string out = status == 0 && demangled ? demangled : typeid(T).name();
        std::free(demangled);
        return out;
    }
    template <class T>
    static T& lookup(QObject& root, const std::string& path) {
        const auto slash = path.rfind('/');
        if (slash == std::string::npos) return only<T>(root, path);
        return only<T>(lookup<QObject>(root, path.substr(0, slash)), path.substr(slash + 1));
    }
    template <class T>
    static T& only(QObject& root, const std::string& name) {
        std::vector<T*> found;
        auto consider = [&](QObject* o) {
            if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
        };
        if (root.objectName().toStdString() == name) consider(&root);
        for (QObject* o : root.findChildren<QObject*>(QString::fromStdString(name))) consider(o);
        if (found.size() != 1) {
            const std::string what = (found.empty() ? "no " : std::to_string(found.size()) + " objects of type ") +
                                     typeName<T>() + " named \"" + name + "\" in \"" +
                                     root.objectName().toStdString() + "\"";
            ADD_FAILURE() << what;
            throw std::runtime_error(what);
        }
        return *found.front();
    }

    QObject& main_;
};

// The window tests' fixture: the program's windows with a scripted adapter, and
// lookups of their parts by name.
class WindowTest : public ::testing::Test {
protected:
    WindowHarness h;
    app::TForm_Main& m = h.main;

    template <class T>
    T& widget(const char* name) const {
        return parts_.widget<T>(name);
    }
    template <class T>
    T& widgetIn(const QObject& container, const char* name) const {
        return parts_.widgetIn<T>(container, name);
    }
    QAction& action(const char* name) const { return parts_.action(name); }
    QTimer& timer(const char* name) const { return parts_.timer(name); }

    // Shown in its window (a control hidden only because its window is hidden counts as shown).
    bool shown(const char* name) const { return !widget<QWidget>(name).isHidden(); }
    // The caption a control shows: a label's, an edit's, a button's text or a group's title.
    QString text(const char* name) const {
        QWidget& w = widget<QWidget>(name);
        if (auto* l = qobject_cast<QLabel*>(&w)) return l->text();
        if (auto* e = qobject_cast<QLineEdit*>(&w)) return e->text();
        if (auto* b = qobject_cast<QAbstractButton*>(&w)) return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(&w)) return g->title();
        ADD_FAILURE() << "no caption on " << name;
        return {};
    }
    // The fill colour of a coloured panel.
    QColor color(const char* name) const { return ui::panelColor(&widget<QWidget>(name)); }
    ui::LogView& txLog() const { return widget<ui::LogView>("Memo_Tx"); }
    ui::Memo& rxLog() const { return widget<ui::Memo>("Memo_Rx"); }

    // Opens the link to a board that answers the board test, and forgets what was written.
    void connectBoard() {
        h.adapter.answerBoardTest();
        m.OpenPort();
        h.adapter.writes.clear();
    }
    // The board's reply, handled by the next receive tick.
    void reply(std::initializer_list<uint8_t> bytes) {
        h.adapter.queue(bytes);
        m.Timer_RxTimer();
    }

private:
    NamedParts parts_{m};
};

}  // namespace hb::test
