#pragma once

#include <QPushButton>

// The house push button with a caption; its class name lets the style sheet give every such
// button the same look.
class TevkTextButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TevkTextButton(QWidget* parent = nullptr);
};
