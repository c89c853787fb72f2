#include "LineAmounts.h"

#include "StandInBizObject.h"

#include "AppError.h"
#include "MemTable.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <optional>
#include <vector>

namespace {

double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

bool isEmpty(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

double taxRate(StandInBizObject &object, const QString &tax)
{
    if (tax.trimmed().isEmpty())
        return 0;
    QString rate = object.db().scalar(QStringLiteral("SELECT TAXRATE FROM TAX WHERE CODE = ?"), {tax}).toString();
    rate.remove(QLatin1Char('%'));
    return rate.trimmed().toDouble();
}

// A line's discount as Kestrix takes it: an amount ("5", "1,000.00"), a percentage ("10%"), or
// several joined by "+" and taken one after the other ("10%+5"). Nothing for any other text.
std::optional<double> lessDiscount(double gross, const QString &discount)
{
    double net = gross;
    if (discount.trimmed().isEmpty())
        return net;
    for (QString part : discount.split(QLatin1Char('+'))) {
        part = part.trimmed().remove(QLatin1Char(','));
        const bool percent = part.endsWith(QLatin1Char('%'));
        if (percent)
            part = part.chopped(1).trimmed();
        bool ok = false;
        const double value = QLocale::c().toDouble(part, &ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        net -= percent ? net * value / 100.0 : value;
    }
    return net;
}

// The columns of a document's lines the amounts are worked out in (-1: the lines have none).
struct Columns
{
    explicit Columns(const MemTable &rows)
        : qty(rows.fieldIndex(QStringLiteral("QTY")))
        , price(rows.fieldIndex(QStringLiteral("UNITPRICE")))
        , discount(rows.fieldIndex(QStringLiteral("DISC")))
        , amount(rows.fieldIndex(QStringLiteral("AMOUNT")))
        , tax(rows.fieldIndex(QStringLiteral("TAX")))
        , taxAmount(rows.fieldIndex(QStringLiteral("TAXAMT")))
        , taxable(rows.fieldIndex(QStringLiteral("TAXABLEAMT")))
        , taxRate(rows.fieldIndex(QStringLiteral("TAXRATE")))
        , inclusive(rows.fieldIndex(QStringLiteral("TAXINCLUSIVE")))
        , localAmount(rows.fieldIndex(QStringLiteral("LOCALAMOUNT")))
        , localTax(rows.fieldIndex(QStringLiteral("LOCALTAXAMT")))
    {
    }
    bool taxed() const { return amount >= 0 && tax >= 0 && taxAmount >= 0; }
    int qty, price, discount, amount, tax, taxAmount, taxable, taxRate, inclusive, localAmount, localTax;
};

// A line's tax from its amount and tax code; rates are looked up once per Save.
struct LineTax
{
    double tax, taxable, rate;
};

LineTax taxOf(StandInBizObject &object, const QString &taxCode, double amount, bool inclusive, QHash<QString, double> &rates)
{
    const QString code = taxCode.trimmed();
    auto known = rates.constFind(code);
    if (known == rates.constEnd())
        known = rates.insert(code, taxRate(object, code));
    const double rate = known.value();
    const double tax = inclusive ? round2(amount * rate / (100.0 + rate)) : round2(amount * rate / 100.0);
    return {tax, round2(inclusive ? amount - tax : amount), rate};
}

bool isInclusive(const QVariant &flag)
{
    return flag.toInt() != 0;
}

// Writes a line's tax through set(column, value): at the cursor, or in place.
template<typename Set>
void writeTax(const LineTax &line, const Columns &c, Set set)
{
    set(c.taxAmount, line.tax);
    if (c.taxable >= 0)
        set(c.taxable, line.taxable);
    if (c.taxRate >= 0 && line.rate != 0)
        set(c.taxRate, QString::number(line.rate) + QLatin1Char('%'));
}

// Kestrix works out the amount of a line that gives a quantity and a unit price but no amount:
// quantity x unit price less the discount. Every row is read before any amount is written (in
// place).
void priceLines(StandInBizObject &object, StandInDataSet &lines, const Columns &c)
{
    MemTable &rows = lines.table();
    if (c.qty < 0 || c.price < 0 || c.amount < 0)
        return;
    std::vector<std::pair<int, double>> amounts;
    for (int row = 0; row < rows.recordCount(); ++row) {
        if (!isEmpty(rows.cell(row, c.amount)))
            continue;
        const QVariant qty = rows.cell(row, c.qty);
        const QVariant price = rows.cell(row, c.price);
        if (isEmpty(qty) || isEmpty(price))
            continue;
        const QString discount = c.discount >= 0 ? rows.cell(row, c.discount).toString() : QString();
        const std::optional<double> net = lessDiscount(qty.toDouble() * price.toDouble(), discount);
        if (!net)
            throw AppError(QStringLiteral("%1 %2 row %3: DISC \"%4\" is neither an amount nor a percentage")
                               .arg(object.Name(), lines.Name())
                               .arg(row + 1)
                               .arg(discount));
        amounts.emplace_back(row, round2(*net));
    }
    for (const auto &[row, amount] : amounts)
        rows.setCell(row, c.amount, amount);
}

// Tax for every line with an amount and an empty tax amount; a given tax amount stays, and only
// an empty taxable amount beside it is filled in. Cells are written in place, the rows read where
// they stand.
void taxLines(StandInBizObject &object, MemTable &rows, const Columns &c)
{
    if (!c.taxed())
        return;
    QHash<QString, double> rates;
    for (int row = 0; row < rows.recordCount(); ++row) {
        const QVariant amountCell = rows.cell(row, c.amount);
        if (isEmpty(amountCell))
            continue;
        const bool noTax = isEmpty(rows.cell(row, c.taxAmount));
        if (!noTax && (c.taxable < 0 || !isEmpty(rows.cell(row, c.taxable))))
            continue;
        const double amount = amountCell.toDouble();
        const bool inclusive = c.inclusive >= 0 && isInclusive(rows.cell(row, c.inclusive));
        if (!noTax) {
            rows.setCell(row, c.taxable, round2(inclusive ? amount - rows.cell(row, c.taxAmount).toDouble() : amount));
            continue;
        }
        const LineTax line = taxOf(object, rows.cell(row, c.tax).toString(), amount, inclusive, rates);
        writeTax(line, c, [&](int column, const QVariant &value) { rows.setCell(row, column, value); });
    }
}

// The lines' amounts in the local currency, at the document's rate as its LOCALDOCAMT is.
void localAmounts(StandInBizObject &object, MemTable &rows, const Columns &c)
{
    if (c.localAmount < 0 && c.localTax < 0)
        return;
    const double rate = LineAmounts::currencyRate(object);
    const auto local = [&](int row, int from) { return isEmpty(rows.cell(row, from)) ? QVariant() : QVariant(round2(rows.cell(row, from).toDouble() * rate)); };
    for (int row = 0; row < rows.recordCount(); ++row) {
        const QVariant amount = c.localAmount >= 0 && c.amount >= 0 ? local(row, c.amount) : QVariant();
        const QVariant tax = c.localTax >= 0 && c.taxAmount >= 0 ? local(row, c.taxAmount) : QVariant();
        const bool sameAmount = c.localAmount < 0 || rows.cell(row, c.localAmount) == amount;
        const bool sameTax = c.localTax < 0 || rows.cell(row, c.localTax) == tax;
        if (!sameAmount)
            rows.setCell(row, c.localAmount, amount);
        if (!sameTax)
            rows.setCell(row, c.localTax, tax);
    }
}

} // namespace

namespace LineAmounts {

double currencyRate(StandInBizObject &object)
{
    const QVariant rate = object.master().table().value(QStringLiteral("CURRENCYRATE"));
    return !isEmpty(rate) && rate.toDouble() > 0 ? rate.toDouble() : 1.0;
}

void workOutTax(StandInBizObject &object, StandInDataSet &lines)
{
    MemTable &row = lines.table();
    const Columns c(row);
    if (!c.taxed() || isEmpty(row.value(c.amount)))
        return;
    QHash<QString, double> rates;
    const double amount = row.value(c.amount).toDouble();
    const LineTax line = taxOf(object, row.value(c.tax).toString(), amount, c.inclusive >= 0 && isInclusive(row.value(c.inclusive)), rates);
    writeTax(line, c, [&](int column, const QVariant &value) { row.setValue(column, value); });
}

void workOut(StandInBizObject &object, StandInDataSet &lines)
{
    MemTable &rows = lines.table();
    const Columns c(rows);
    priceLines(object, lines, c);
    taxLines(object, rows, c);
    const QString table = object.def().mainTable.left(3).toUpper();
    if (table == QLatin1String("SL_") || table == QLatin1String("PH_") || table == QLatin1String("AR_") || table == QLatin1String("AP_"))
        localAmounts(object, rows, c);
}

} // namespace LineAmounts
