#include "dialogs/form_edit.h"

TFormEdit::TFormEdit(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormEdit"));
}

TFormEdit::~TFormEdit() = default;
