#include "register/collect.h"
#include "app/messages.h"
#include "app/runstate.h"
#include "app/startup.h"
#include "app/waitcursor.h"
#include "db/bounddatasource.h"
#include "register/documents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

Collect::Collect(RunState &state, Messages &messages, QWidget *parent)
    : QMainWindow(parent), m_state(state), m_messages(messages),
      m_source(new BoundDataSource(this))
{
    setObjectName(QStringLiteral("Collect"));
    setWindowTitle(QStringLiteral("Pellory"));
    buildWindow();
    buildMenus();
    connect(m_source, &BoundDataSource::rowLoaded, this, &Collect::updateLoanStatus);
}

Collect::~Collect() = default;

QLineEdit *Collect::lineEdit(const QString &column) const
{
    return qobject_cast<QLineEdit *>(field(column));
}

QPlainTextEdit *Collect::textEdit(const QString &column) const
{
    return qobject_cast<QPlainTextEdit *>(field(column));
}

void Collect::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_header = new QLabel(central);
    m_header->setFixedHeight(40);
    m_header->setStyleSheet(QStringLiteral("background: #404048;"));
    auto *headerRow = new QHBoxLayout(m_header);
    m_number = new QLabel(m_header);
    m_status = new QLabel(m_header);
    m_number->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerRow->addWidget(m_number);
    headerRow->addStretch(1);
    headerRow->addWidget(m_status);
    layout->addWidget(m_header);

    m_pages = new QStackedWidget(central);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    for (const DocumentColumn &c : Documents::columns()) {
        const QString name = QString::fromLatin1(c.name);
        if (name == QLatin1String("On_Loan"))
            continue;
        QWidget *w;
        if (c.multiLine) {
            auto *e = new QPlainTextEdit(page);
            e->setFixedHeight(48);
            w = e;
            m_source->bind(e, name);
        } else {
            auto *e = new QLineEdit(page);
            if (c.limit > 0)
                e->setMaxLength(c.limit);
            w = e;
            m_source->bind(e, name);
        }
        w->setAccessibleName(name);
        m_fields.insert(name.toLower(), w);
        form->addRow(name, w);
    }
    auto *scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    m_pages->addWidget(scroll);
    layout->addWidget(m_pages, 1);

    m_source->bind(m_number, QStringLiteral("ID"));
    m_source->bind(m_status, QStringLiteral("On_Loan"));
    m_fields.insert(QStringLiteral("id"), m_number);
    m_fields.insert(QStringLiteral("on_loan"), m_status);
    connect(lineEdit(QStringLiteral("On_Loan_To_Name")), &QLineEdit::textChanged,
            this, &Collect::updateLoanStatus);

    auto *buttons = new QHBoxLayout;
    auto *prev = new QPushButton(QStringLiteral("<"), central);
    auto *next = new QPushButton(QStringLiteral(">"), central);
    prev->setAccessibleName(QStringLiteral("Previous entry"));
    next->setAccessibleName(QStringLiteral("Next entry"));
    connect(prev, &QPushButton::clicked, this, &Collect::previousEntry);
    connect(next, &QPushButton::clicked, this, &Collect::nextEntry);
    buttons->addWidget(prev);
    buttons->addStretch(1);
    buttons->addWidget(next);
    layout->addLayout(buttons);
    setCentralWidget(central);
    resize(760, 640);
}

void Collect::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Exit Pellory"), QKeySequence(QStringLiteral("Ctrl+E")),
                    this, &Collect::exitProgram);
    QMenu *controls = menuBar()->addMenu(QStringLiteral("&Controls"));
    controls->addAction(QStringLiteral("&First entry"), QKeySequence(QStringLiteral("Ctrl+F")),
                        this, &Collect::firstEntry);
    controls->addAction(QStringLiteral("&Last entry"), QKeySequence(QStringLiteral("Ctrl+L")),
                        this, &Collect::lastEntry);
    controls->addAction(QStringLiteral("&Next entry"), QKeySequence(QStringLiteral("Ctrl+N")),
                        this, &Collect::nextEntry);
    controls->addAction(QStringLiteral("&Previous entry"), QKeySequence(QStringLiteral("Ctrl+P")),
                        this, &Collect::previousEntry);
}

void Collect::updateLoanStatus()
{
    const bool onLoan = !lineEdit(QStringLiteral("On_Loan_To_Name"))->text().isEmpty();
    m_status->setText(onLoan ? QStringLiteral("On Loan") : QStringLiteral("Off Loan"));
    m_status->setStyleSheet(onLoan ? QStringLiteral("color: yellow; font-weight: bold;")
                                   : QStringLiteral("color: white; font-weight: bold;"));
}

bool Collect::startUp()
{
    Startup startup(m_state, m_messages, this);
    if (startup.run() == Startup::Result::EndProgram) {
        m_ended = true;
        return false;
    }
    return openRegister();
}

bool Collect::openRegister()
{
    // The header picture is decoration: without it the band stays plain.
    QPixmap picture(m_state.programFile(QStringLiteral("Binder32.bmp")));
    m_hasPicture = !picture.isNull();
    if (m_hasPicture) {
        m_header->setPixmap(picture);
        m_header->setScaledContents(true);
    }
    WaitCursor wait;
    m_source->setDatabaseName(m_state.dataFile(QString::fromLatin1(Documents::registerFile())));
    try {
        m_source->setRecordSource(Documents::titleOrderQuery());
        m_source->refresh();
        m_source->moveFirst();
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_messages.stop(QStringLiteral("The register cannot be opened. %1").arg(e.message()),
                        QStringLiteral("Pellory Manager"), this);
        return false;
    }
    m_state.OrderField = QStringLiteral("Document_Title");
    return true;
}

bool Collect::guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const DbError &e) {
        restoreNormalCursor();
        m_messages.inform(QStringLiteral("The register could not be updated. %1").arg(e.message()),
                          QStringLiteral("Pellory Manager"), this);
        return false;
    }
}

bool Collect::saveEntry()
{
    return guarded([this] { m_source->saveBoundFields(); });
}

void Collect::firstEntry()
{
    WaitCursor wait;
    guarded([this] { m_source->moveFirst(); });
}

void Collect::lastEntry()
{
    WaitCursor wait;
    guarded([this] { m_source->moveLast(); });
}

void Collect::nextEntry()
{
    WaitCursor wait;
    guarded([this] {
        m_source->moveNext();
        if (m_source->eof()) {
            m_source->movePrevious();
            restoreNormalCursor();
            m_messages.inform(QStringLiteral("No Further Entries"), QStringLiteral("Pellory Manager"), this);
        }
    });
}

void Collect::previousEntry()
{
    WaitCursor wait;
    guarded([this] {
        m_source->movePrevious();
        if (m_source->bof()) {
            m_source->moveNext();
            restoreNormalCursor();
            m_messages.inform(QStringLiteral("No Previous Entries"), QStringLiteral("Pellory Manager"), this);
        }
    });
}

void Collect::endProgram()
{
    m_ended = true;
    m_closing = true;
    close();
    QCoreApplication::exit(0);
}

void Collect::exitProgram()
{
    if (!m_messages.confirm(QStringLiteral("Exit Pellory"), QStringLiteral("Pellory Manager"), this))
        return;
    if (!saveEntry())
        return;
    if (!guarded([this] { m_source->moveFirst(); }))
        return;
    endProgram();
}

void Collect::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || m_closing)
        return;
    if (isActiveWindow())
        restoreNormalCursor();
    else
        saveEntry();
}

void Collect::closeEvent(QCloseEvent *e)
{
    if (m_closing) {
        e->accept();
        return;
    }
    // The close box: leave for the first entry (which saves the edits) and end.
    if (!guarded([this] { m_source->moveFirst(); })) {
        e->ignore();
        return;
    }
    m_ended = true;
    m_closing = true;
    e->accept();
    QCoreApplication::exit(0);
}
