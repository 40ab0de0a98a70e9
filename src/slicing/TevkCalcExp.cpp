/*
 * Evaluates an expression in one pass from left to right with two stacks, one for operators and
 * one for numbers. calcExp() gathers digits in a small buffer, has numberSplicing() convert them
 * when an operator arrives, and asks priority() whether to push that operator, close a pair or
 * first work off the top of the stack with calculate(). A "=" lies at the bottom of the operator
 * stack, and the loop ends when the "=" of the text meets it.
 */
#include "TevkCalcExp.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
void message(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

const char* const kBadInput = "输入有误";
const char* const kUnbalanced = "括号不匹配";
const char* const kBadFormat = "表达式格式有误！";
const char* const kDivideByZero = "被0除错误";
const int kNumberBuffer = 32;
} // namespace

bool TevkCalcExp::isOperator(char c)
{
    // strchr() also finds the terminator of its string, so without the second test the end of the
    // text would pass as an operator.
    return std::strchr("()*+-/=", c) != nullptr && c != '\0';
}

int TevkCalcExp::priority(char top, char incoming)
{
    switch (incoming) {
    case '+':
    case '-':
        // An equal or stronger operator on the stack goes first, which makes the evaluation left
        // to right: in "8-3-2=" the second "-" finds "-" on top, so 8-3 is worked out before 2 is
        // taken off, giving 3.
        return (top == '(' || top == '=') ? -1 : 1;
    case '*':
    case '/':
        // Over "+" or "-" the incoming operator is pushed and so evaluated earlier: "2+3*4=" gives
        // 14.
        return (top == '*' || top == '/' || top == ')') ? 1 : -1;
    case '(':
        if (top == ')') {
            message(kBadFormat);
            return 0;
        }
        return -1;
    case ')':
        return top == '(' ? 0 : 1;
    case '=':
        if (top == '(') {
            message(kUnbalanced);
            return 0;
        }
        return top == '=' ? 0 : 1;
    default:
        return -1;
    }
}

double TevkCalcExp::calculate(double a, int op, double b)
{
    switch (op) {
    case '*':
        return a * b;
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '/':
        if (b == 0.0) {
            message(kDivideByZero);
            return 0.0;
        }
        return a / b;
    default:
        return 0.0;
    }
}

// Expects digits and a point only, which is all calcExp() puts in the buffer. Digits after the
// point are added with a growing divisor: "0.600" is 0 + 6/10 + 0/100 + 0/1000.
double TevkCalcExp::numberSplicing(const char* text)
{
    double value = 0.0;
    bool fraction = false;
    double divisor = 10.0;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        const int d = *p - '0';
        if (!fraction) {
            value = value * 10 + d;
        } else {
            value += d / divisor;
            divisor *= 10;
        }
    }
    return value;
}

double TevkCalcExp::calcExp(const char* expression, bool* ok)
{
    if (ok)
        *ok = true;
    if (!expression) {
        if (ok)
            *ok = false;
        message(kBadInput);
        return 0.0;
    }
    std::vector<char> ops{'='};
    std::vector<double> numbers;
    char buffer[kNumberBuffer] = {};
    int used = 0;
    bool pending = false;
    const char* read = expression;
    char c = *read;
    // The read position stops at the terminator, so later reads give '\0' again instead of running
    // past the text.
    if (c)
        ++read;

    // Every malformed case (missing operand, stray ")", lone number, over-long number) ends
    // here rather than reading past a stack or the buffer.
    auto fail = [ok] {
        if (ok)
            *ok = false;
        message(kBadInput);
        return 0.0;
    };

    // A text without its closing "=" reaches the terminator, which is neither digit nor operator,
    // and fails in the first branch.
    while (!(c == '=' && !ops.empty() && ops.back() == '=')) {
        if (!isOperator(c)) {
            if ((c >= '0' && c <= '9') || c == '.') {
                // One byte stays free for the terminator, so a number has at most 31 characters.
                if (used >= kNumberBuffer - 1)
                    return fail();
                buffer[used++] = c;
                pending = true;
                c = *read;
                if (c)
                    ++read;
                continue;
            }
            return fail();
        }
        // An operator that first triggers an evaluation comes round again unchanged; clearing the
        // flag keeps its left-hand number from being pushed twice.
        if (pending) {
            buffer[used] = '\0';
            numbers.push_back(numberSplicing(buffer));
            used = 0;
            pending = false;
        }
        // A stray ")" can use up the end marker: in "(1)2)=" the last ")" takes "=" off the stack
        // as if it were an operator, and the next pass finds the stack empty.
        if (ops.empty())
            return fail();
        const int order = priority(ops.back(), c);
        // A pair closes only as "(" with ")" or the end marker with itself; any other 0 is an
        // error priority() has already named.
        if (order == 0 && !((ops.back() == '(' && c == ')') || (ops.back() == '=' && c == '=')) && ok)
            *ok = false;
        switch (order) {
        case -1:
            ops.push_back(c);
            c = *read;
            if (c)
                ++read;
            break;
        case 0:
            ops.pop_back();
            c = *read;
            if (c)
                ++read;
            break;
        default: {
            // Signs are not supported: in "-5=" the "-" finds a single number and fails here.
            if (numbers.size() < 2)
                return fail();
            const char op = ops.back();
            ops.pop_back();
            // The right operand was pushed last and comes off first; the order matters for "-" and
            // "/".
            const double b = numbers.back();
            numbers.pop_back();
            const double a = numbers.back();
            numbers.pop_back();
            // calculate() returns a plain 0 for this, which cannot be told from a result, so the
            // flag is cleared here while the evaluation goes on.
            if (op == '/' && b == 0.0 && ok)
                *ok = false;
            numbers.push_back(calculate(a, op, b));
            break;
        }
        }
    }
    // A lone number ("7=") reaches the end marker with its value still in the buffer.
    if (pending) {
        buffer[used] = '\0';
        numbers.push_back(numberSplicing(buffer));
    }
    // Reached by texts such as "=" or "()=", whose operators pair up without any number.
    if (numbers.empty())
        return fail();
    return numbers.back();
}
