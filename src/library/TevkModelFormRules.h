#pragma once

class QRegularExpression;

// The field rules of the model form that the upload window and the edit dialog share, so that a
// model the one accepts is never refused by the other.
class TevkModelFormRules
{
public:
    // The summary's plain text holds at most this many characters.
    static constexpr int MaxSummaryChars = 254;

    // 1 to 48 characters, none of those that a file name or a form value could trip on.
    static const QRegularExpression& nameRule();
    // A whole number of 1 to 21 digits without a leading zero, with at most two decimals; or 0.99.
    static const QRegularExpression& priceRule();
};
