/*
 * Turns typed text into numbers and handed-in values into text, both by the current locale. Typing
 * runs parsed(), updates the red outline and then emits the number, but leaves shown_ alone. After
 * construction only show() sets shown_, so an owner has to hand an accepted number back through
 * showInteger() or showDecimal(); otherwise the field falls back to the earlier value when editing
 * ends.
 */
#include "brenlo-app/Widgets/NumberField.h"

#include "brenlo-app/Widgets/Theme.h"

#include <QLocale>

#include <cmath>

namespace brenlo_app {

NumberField::NumberField(Kind kind, const QString& placeholder, int width, QWidget* parent)
    : QLineEdit(parent), kind_(kind),
      shown_(kind == Kind::integer ? Value(std::int64_t{0}) : Value(0.0)) {
    setPlaceholderText(placeholder);
    setFixedWidth(width);
    // textEdited fires for the user's edits and not for setText(), so showing a value emits no
    // edit signal and cannot loop back here.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto value = parsed(text);
        setHoldsNumber(value.has_value());
        if (!value) {
            return;
        }
        if (const auto* integer = std::get_if<std::int64_t>(&*value)) {
            emit integerEdited(*integer);
        } else {
            emit decimalEdited(std::get<double>(*value));
        }
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        setText(textOf(shown_));
        setHoldsNumber(true);
    });
}

void NumberField::showInteger(std::int64_t value) {
    show(value);
}

void NumberField::showDecimal(double value) {
    show(value);
}

namespace {

/// The user's locale, its numbers written without group separators, as every
/// other figure of the screens is.
QLocale ungroupedLocale() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

std::optional<NumberField::Value> NumberField::parsed(const QString& text) const {
    const QLocale locale;
    bool ok = false;
    if (kind_ == Kind::integer) {
        // The plain locale also reads group separators: "2,000" is 2000 in US English, though
        // textOf() writes "2000".
        const qlonglong number = locale.toLongLong(text, &ok);
        return ok && number >= 0 ? std::optional<Value>(static_cast<std::int64_t>(number))
                                 : std::nullopt;
    }
    const double number = locale.toDouble(text, &ok);
    // "-0" reads as no number too: the fields take 0 and up.
    return ok && std::isfinite(number) && !std::signbit(number) ? std::optional<Value>(number)
                                                                : std::nullopt;
}

QString NumberField::textOf(const Value& value) const {
    const auto locale = ungroupedLocale();
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return locale.toString(static_cast<qlonglong>(*integer));
    }
    // The shortest digits that read back as the same double, without an exponent, so parsed() of
    // this text gives the value again.
    return locale.toString(std::get<double>(value), 'f', QLocale::FloatingPointShortest);
}

void NumberField::show(const Value& value) {
    shown_ = value;
    // With 100 to show, "0100" reads as 100 and stays; a text that reads as no number equals no
    // value, so it is replaced and its outline cleared.
    if (parsed(text()) != value) {
        setText(textOf(value));
        setHoldsNumber(true);
    }
}

void NumberField::setHoldsNumber(bool holds) {
    if (holds == holdsNumber_) {
        return;
    }
    // Stored before the signal, so a slot that asks holdsNumber() gets the new answer.
    holdsNumber_ = holds;
    setStyleSheet(holds ? QString()
                        : "QLineEdit { border: 1px solid " +
                              Theme::color(Theme::ColorRole::red).name() +
                              "; border-radius: 3px; padding: 1px; }");
    emit holdsNumberChanged(holds);
}

} // namespace brenlo_app
