// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/register/insertobjectdialog.h"
#include "gui/common/keyfilters.h"
#include "data/register/storedobject.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

InsertObjectDialog::InsertObjectDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InsertObject"));
    setWindowTitle(QStringLiteral("Insert Object"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    // The three options are made exclusive by the button group below; Embed starts checked.
    m_embed = new QRadioButton(QStringLiteral("&Embed a file: a copy of it is stored with the entry"), this);
    m_link = new QRadioButton(QStringLiteral("&Link to a file: only where it lies is stored"), this);
    m_note = new QRadioButton(QStringLiteral("Write a new &note"), this);
    auto *group = new QButtonGroup(this);
    for (QRadioButton *b : {m_embed, m_link, m_note}) {
        group->addButton(b);
        layout->addWidget(b);
    }
    m_embed->setChecked(true);

    auto *fileRow = new QGridLayout;
    m_pathLabel = new QLabel(QStringLiteral("&File:"), this);
    m_path = new QLineEdit(this);
    m_path->setAccessibleName(QStringLiteral("File"));
    m_path->setMinimumWidth(320);
    m_pathLabel->setBuddy(m_path);
    m_browse = new QPushButton(QStringLiteral("&Browse..."), this);
    fileRow->addWidget(m_pathLabel, 0, 0);
    fileRow->addWidget(m_path, 0, 1);
    fileRow->addWidget(m_browse, 0, 2);
    // The limit is shown in IEC units with no decimals; 1048576 bytes, for example, reads as "1
    // MiB".
    m_limit = new QLabel(QStringLiteral("Files of up to %1 can be embedded; a larger file can be linked.")
                             .arg(QLocale().formattedDataSize(StoredObjects::kMaxFileBytes, 0,
                                                              QLocale::DataSizeIecFormat)),
                         this);
    m_limit->setWordWrap(true);
    fileRow->addWidget(m_limit, 1, 1, 1, 2);
    layout->addSpacing(6);
    layout->addLayout(fileRow);

    m_textLabel = new QLabel(QStringLiteral("No&te (at most %1 characters):")
                                 .arg(QLocale().toString(StoredObjects::kMaxNoteCharacters)),
                             this);
    m_text = new QPlainTextEdit(this);
    m_text->setAccessibleName(QStringLiteral("Note"));
    m_text->setTabChangesFocus(true);
    m_textLabel->setBuddy(m_text);
    // Caps the note at the character count the label shows.
    KeyFilters::PlainTextLimit::install(m_text, StoredObjects::kMaxNoteCharacters);
    layout->addWidget(m_textLabel);
    layout->addWidget(m_text, 1);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, &InsertObjectDialog::browse);
    // Any option toggle, path edit or note edit re-runs update, so enabling and Ok follow the
    // inputs. The call below sets the starting state.
    connect(group, &QButtonGroup::buttonToggled, this, &InsertObjectDialog::update);
    connect(m_path, &QLineEdit::textChanged, this, &InsertObjectDialog::update);
    connect(m_text, &QPlainTextEdit::textChanged, this, &InsertObjectDialog::update);
    update();
    resize(520, 380);
}

InsertObjectDialog::Choice InsertObjectDialog::choice() const
{
    // With nothing else checked the answer is Embed, the default.
    if (m_link->isChecked())
        return Choice::Link;
    if (m_note->isChecked())
        return Choice::Note;
    return Choice::Embed;
}

QString InsertObjectDialog::filePath() const
{
    // The path is trimmed, so a path of only spaces counts as empty, both here and for Ok.
    return m_path->text().trimmed();
}

QString InsertObjectDialog::noteText() const
{
    return m_text->toPlainText();
}

void InsertObjectDialog::browse()
{
    // The chooser starts from the current path. Cancelling returns an empty string, which leaves
    // the field as it was.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose a file"), filePath());
    if (!path.isEmpty())
        m_path->setText(path);
}

void InsertObjectDialog::update()
{
    // In note mode the file row is disabled; in Embed or Link mode the note is disabled.
    const bool note = m_note->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_pathLabel, m_path, m_browse})
        w->setEnabled(!note);
    // The size-limit line applies only to Embed, so Link greys it out.
    m_limit->setEnabled(m_embed->isChecked());
    m_textLabel->setEnabled(note);
    m_text->setEnabled(note);
    // Ok needs a note with some non-space text, or a non-empty trimmed path. For example, Link
    // with a path of "  " leaves Ok disabled; the note itself is returned untrimmed.
    m_ok->setEnabled(note ? !noteText().trimmed().isEmpty() : !filePath().isEmpty());
}
