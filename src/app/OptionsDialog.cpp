/*
 * Shows a fixed-size dialog with one "Output" page holding a resolution edit in dpi. On OK it
 * parses the edit, writes the number through the int pointer the caller passed in, and closes with
 * accept.
 */
#include "OptionsDialog.h"

#include "store/AppSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The pointer is only kept here, not read, so the edit starts at "100" whatever the caller's value
// is. It is written only in btOKClick, so closing the dialog any other way leaves that value
// untouched.
OptionsDialog::OptionsDialog(int* resolution, QWidget* parent) : QDialog(parent), resolution_(resolution)
{
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* pages = new QTabWidget(this);
    auto* output = new QWidget;
    auto* row = new QHBoxLayout;
    ResolutionEdit = new QLineEdit(QStringLiteral("100"));
    ResolutionEdit->setToolTip(QStringLiteral("changes the resolution of an images"));
    ResolutionEdit->setMaximumWidth(80);
    row->addWidget(new QLabel(QStringLiteral("Resolution:")));
    row->addWidget(ResolutionEdit);
    row->addWidget(new QLabel(QStringLiteral("dpi")));
    row->addStretch();
    auto* pageLayout = new QVBoxLayout(output);
    pageLayout->addLayout(row);
    pageLayout->addStretch();
    pages->addTab(output, QStringLiteral("Output"));

    btOK = new QPushButton(QStringLiteral("OK"));
    btOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    setFixedSize(290, 212);
    connect(btOK, &QPushButton::clicked, this, &OptionsDialog::btOKClick);
}

// parseIntOr falls back to 100, so "300" stores 300, while "abc" or an empty edit stores 100.
void OptionsDialog::btOKClick()
{
    *resolution_ = fw::store::parseIntOr(ResolutionEdit->text(), 100);
    accept();
}
