#pragma once

#include <QObject>

// Evaluates the arithmetic the command templates hold in braces ("{5+0.600}") once their
// variables are filled: non-negative decimal numbers, + - * / and parentheses, ended by "=".
// Malformed input never reads outside the text or the stacks: it gives 0 and a message on
// standard output, and clears *ok where the caller asks, since 0 is also a valid height.
class TevkCalcExp : public QObject
{
    Q_OBJECT
public:
    static bool isOperator(char c);
    // 1: evaluate the top first; -1: push the incoming operator; 0: a pair closes.
    static int priority(char top, char incoming);
    static double calculate(double a, int op, double b);
    static double numberSplicing(const char* text);
    static double calcExp(const char* expression, bool* ok = nullptr);
};
