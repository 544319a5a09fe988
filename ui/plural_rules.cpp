#include "ui/plural_rules.h"

namespace Ui {

PluralForm PluralFormOf(std::string_view language, std::int64_t count) {
    const std::int64_t n = count < 0 ? -count : count;
    const std::int64_t mod10 = n % 10;
    const std::int64_t mod100 = n % 100;
    if (language == "French" || language == "Portuguese") return n <= 1 ? PluralForm::One : PluralForm::Other;
    if (language == "English" || language == "German" || language == "Spanish" || language == "Italian" ||
        language == "Swedish" || language == "Turkish")
        return n == 1 ? PluralForm::One : PluralForm::Other;
    if (language == "Russian") {
        if (mod10 == 1 && mod100 != 11) return PluralForm::One;
        if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return PluralForm::Few;
        return PluralForm::Many;
    }
    if (language == "Arabic") {
        if (n == 0) return PluralForm::Zero;
        if (n == 1) return PluralForm::One;
        if (n == 2) return PluralForm::Two;
        if (mod100 >= 3 && mod100 <= 10) return PluralForm::Few;
        if (mod100 >= 11) return PluralForm::Many;
        return PluralForm::Other;
    }
    return PluralForm::Other;  // Chinese, Japanese, Korean, Indonesian: one form for every count
}

std::string_view PluralSuffix(PluralForm form) {
    switch (form) {
        case PluralForm::Zero: return "_zero";
        case PluralForm::One: return "_one";
        case PluralForm::Two: return "_two";
        case PluralForm::Few: return "_few";
        case PluralForm::Many: return "_many";
        case PluralForm::Other: return "";
    }
    return "";
}

}  // namespace Ui
