/*
 * Gives the program's windows the menu's keyboard commands. `make` describes the menu as a tree,
 * and `install` turns its commands into application-wide actions held by one Installer, a child of
 * the application. The Installer adds the actions to windows as they are shown; a triggered action
 * reaches `perform`, which handles about and quit and passes the editing commands to `performEdit`
 * for the focused widget. `install` needs a running QApplication.
 */
#include "SharedUI/StandardMainMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <utility>

namespace brantle {

namespace {

// Installer has no Q_OBJECT, so the type given to findChild matches any QObject and this name
// alone singles it out. It must stay unique among the application's direct children.
const QString installerName = QStringLiteral("brantle.StandardMainMenu");

QString qText(const std::string& text)
{
    return QString::fromStdString(text);
}

StandardMainMenu::Item command(QString title, StandardMainMenu::Command command, QKeySequence shortcut = {})
{
    return { std::move(title), command, std::move(shortcut), false, {} };
}

StandardMainMenu::Item separator()
{
    return { {}, StandardMainMenu::Command::none, {}, true, {} };
}

// Owns the menu's actions and hands them to every window of the program as it
// is shown: Qt lets an application-wide shortcut fire only while a visible
// widget holding its action is enabled.
class Installer final : public QObject {
public:
    Installer(const StandardMainMenu::Item& menu, StandardMainMenu::Quit quit, QString appName, QString aboutTitle)
        : m_quit(std::move(quit))
        , m_appName(std::move(appName))
        , m_aboutTitle(std::move(aboutTitle))
    {
        setObjectName(installerName);
        addActions(menu);
        // Windows already on screen may get no further show event, so they are given the actions
        // here; later ones come through the filter.
        for (QWidget* window : QApplication::topLevelWidgets())
            adopt(window);
        qApp->installEventFilter(this);
    }

    // As a child of the application it is deleted after qApp is already null.
    ~Installer() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type test makes the cast below valid, since the application's filter sees events for
        // objects of every kind.
        if (event->type() == QEvent::Show && watched->isWidgetType())
            adopt(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void addActions(const StandardMainMenu::Item& item)
    {
        // Separators and submenus carry no command and get no action, but their children are still
        // visited.
        if (item.command != StandardMainMenu::Command::none) {
            auto* action = new QAction(item.title, this);
            action->setShortcut(item.shortcut);
            action->setShortcutContext(Qt::ApplicationShortcut);
            const StandardMainMenu::Command command = item.command;
            QObject::connect(action, &QAction::triggered, this, [this, command] { perform(command); });
            m_actions.append(action);
        }
        for (const StandardMainMenu::Item& child : item.children)
            addActions(child);
    }

    void adopt(QWidget* widget)
    {
        if (!widget->isWindow() || widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip)
            return;
        for (QAction* action : std::as_const(m_actions)) {
            // A window can be shown many times; the test leaves its list of actions untouched on
            // later shows.
            if (!widget->actions().contains(action))
                widget->addAction(action);
        }
    }

    void perform(StandardMainMenu::Command command)
    {
        switch (command) {
        case StandardMainMenu::Command::about:
            about();
            return;
        case StandardMainMenu::Command::quit:
            // A quit may ask in a modal prompt: it runs from the event loop,
            // never in a nested loop inside the key's shortcut dispatch, where
            // the prompt's window was never painted.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // `this` is the context of the queued call, so the call is dropped if the
                    // Installer is deleted before the event loop gets to it.
                    if (m_quit)
                        m_quit();
                    else
                        QCoreApplication::quit();
                },
                Qt::QueuedConnection);
            return;
        default:
            StandardMainMenu::performEdit(command);
            return;
        }
    }

    void about()
    {
        // The pointer turns null by itself when the box is deleted on closing, so a second request
        // raises an open box and a later one builds a new box.
        if (m_about) {
            m_about->raise();
            m_about->activateWindow();
            return;
        }
        auto* box = new QMessageBox(QMessageBox::NoIcon, m_aboutTitle, {}, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTextFormat(Qt::RichText);
        const QString version = QCoreApplication::applicationVersion();
        // The box shows rich text, so name and version are escaped: "A & B" goes in as "A &amp;
        // B". Both are filled in by one call, so a "%2" inside the name is not replaced.
        box->setText(QStringLiteral("<b>%1</b>%2")
                         .arg(m_appName.toHtmlEscaped(),
                             version.isEmpty() ? QString() : QStringLiteral("<br>") + version.toHtmlEscaped()));
        if (!QApplication::windowIcon().isNull())
            box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
        m_about = box;
        box->show();
        box->raise();
        box->activateWindow();
    }

    StandardMainMenu::Quit m_quit;
    QString m_appName;
    QString m_aboutTitle;
    QList<QAction*> m_actions;
    QPointer<QMessageBox> m_about;
};

} // namespace

// The root and both submenus have the command `none`; only the leaves act. `texts` is used during
// this call only.
StandardMainMenu::Item StandardMainMenu::make(const QString& appName, const Texts& texts)
{
    const auto text = [&](std::string_view key) { return qText(texts.string(key)); };
    const std::string name = appName.toStdString();

    Item appMenu { appName, Command::none, {}, false,
        {
            command(qText(texts.format("About %@", name)), Command::about),
            separator(),
            command(qText(texts.format("Quit %@", name)), Command::quit, QKeySequence(Qt::CTRL | Qt::Key_Q)),
        } };
    Item editMenu { text("Edit"), Command::none, {}, false,
        {
            command(text("Undo"), Command::undo, QKeySequence(Qt::CTRL | Qt::Key_Z)),
            command(text("Redo"), Command::redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)),
            separator(),
            command(text("Cut"), Command::cut, QKeySequence(Qt::CTRL | Qt::Key_X)),
            command(text("Copy"), Command::copy, QKeySequence(Qt::CTRL | Qt::Key_C)),
            command(text("Paste"), Command::paste, QKeySequence(Qt::CTRL | Qt::Key_V)),
            command(text("Paste and Match Style"), Command::pasteAsPlainText,
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_V)),
            // The command has a modifier but no key: no shortcut at all.
            command(text("Delete"), Command::deleteSelection),
            command(text("Select All"), Command::selectAll, QKeySequence(Qt::CTRL | Qt::Key_A)),
        } };
    return { QStringLiteral("Main Menu"), Command::none, {}, false, { std::move(appMenu), std::move(editMenu) } };
}

void StandardMainMenu::install(const QString& appName, Quit quit, const Texts& texts)
{
    // The old Installer has to go first: two enabled actions with the same application-wide key
    // are ambiguous to Qt, and neither would trigger. Its actions are its children and leave the
    // windows with it.
    uninstall();
    auto* installer = new Installer(
        make(appName, texts), std::move(quit), appName, qText(texts.format("About %@", appName.toStdString())));
    // Makes the application the owner, and also the direct parent under which `uninstall` looks.
    installer->setParent(qApp);
}

void StandardMainMenu::uninstall()
{
    if (!qApp)
        return;
    // Without an Installer this deletes null, which does nothing.
    delete qApp->findChild<Installer*>(installerName, Qt::FindDirectChildrenOnly);
}

void StandardMainMenu::performEdit(Command command)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // Line edits, text editors and item views have these as slots.
    const auto call = [focus](const char* method) {
        // The lookup wants the full signature, such as "undo()". A focused widget without that
        // method leaves the command without effect, and Qt logs no warning about a missing method.
        if (focus->metaObject()->indexOfMethod(QByteArray(method).append("()").constData()) >= 0)
            QMetaObject::invokeMethod(focus, method);
    };
    switch (command) {
    case Command::undo:
        call("undo");
        return;
    case Command::redo:
        call("redo");
        return;
    case Command::cut:
        call("cut");
        return;
    case Command::copy:
        call("copy");
        return;
    case Command::paste:
        call("paste");
        return;
    case Command::pasteAsPlainText:
        // Line edits and plain-text editors paste plain text anyway.
        if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
            // insertPlainText edits the document even in a read-only editor, so the state is
            // checked here.
            if (!rich->isReadOnly())
                rich->insertPlainText(QGuiApplication::clipboard()->text());
            return;
        }
        call("paste");
        return;
    case Command::deleteSelection:
        if (auto* line = qobject_cast<QLineEdit*>(focus)) {
            // Without a selection `del` would remove the character right of the cursor, so it runs
            // only when text is selected.
            if (line->hasSelectedText() && !line->isReadOnly())
                line->del();
        } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
            if (!rich->isReadOnly())
                rich->textCursor().removeSelectedText();
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
            // An edit through the cursor ignores read-only, just as above; with nothing selected
            // it changes nothing.
            if (!plain->isReadOnly())
                plain->textCursor().removeSelectedText();
        }
        return;
    case Command::selectAll:
        call("selectAll");
        return;
    case Command::none:
    case Command::about:
    case Command::quit:
        return;
    }
}

void PrintTo(StandardMainMenu::Command command, std::ostream* os)
{
    // Indexed by the command's value, so the names must follow the order of the enumerators in
    // `Command`.
    static const char* const names[] = { "none", "about", "quit", "undo", "redo", "cut", "copy", "paste",
        "pasteAsPlainText", "deleteSelection", "selectAll" };
    // A value beyond the table prints "?" instead of reading past its end.
    const auto index = static_cast<std::size_t>(command);
    *os << (index < std::size(names) ? names[index] : "?");
}

} // namespace brantle
