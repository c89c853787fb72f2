/*
 * Finds out whether a text fits a field's type by converting it and discarding the result; the
 * message of the AppError thrown becomes the refusal, and an empty string means no objection.
 */
#include "SaveValueCheck.h"

#include "AppError.h"
#include "Catalog.h"
#include "KxDataSet.h"
#include "KxField.h"
#include "ValueConv.h"

namespace SaveValueCheck {

FieldType typeOf(KxDataSet &dataSet, const QString &field)
{
    KxField &found = dataSet.FindField(field);
    return found.Assigned() ? found.DataType() : FieldType::Unknown;
}

bool checks(FieldType type)
{
    return type != FieldType::Unknown && !isTextType(type) && !isBlobType(type);
}

QString refusal(FieldType type, const QString &field, const QString &text)
{
    // Blank text passes for every type, as does any text for a field typeOf did not find.
    if (!checks(type) || text.trimmed().isEmpty())
        return {};
    ColumnDef column;
    column.name = field;
    column.type = type;
    try {
        ValueConv::fromText(column, text);
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

} // namespace SaveValueCheck
