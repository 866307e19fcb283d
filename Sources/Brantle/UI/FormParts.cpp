#include "Brantle/UI/FormParts.h"

#include "SharedUI/TextStyle.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brantle::FormParts {

QVBoxLayout* section(QVBoxLayout* form, QWidget* parent, const QString& title)
{
    auto* box = new QGroupBox(title, parent);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(6);
    form->addWidget(box);
    return column;
}

QHBoxLayout* pickerRow(QWidget* parent, const QString& title, QComboBox* picker)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(title, parent);
    label->setWordWrap(true);
    label->setBuddy(picker);
    row->addWidget(label, 1);
    row->addWidget(picker);
    return row;
}

QLabel* hint(QWidget* parent, const QString& text, const char* name)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    applyStyle(label, TextStyle::callout, Tone::secondary);
    return label;
}

} // namespace brantle::FormParts
