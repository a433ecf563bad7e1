// The standard texts of the data-set layer (English, as the system quotes them).
#pragma once

#include "sys/system/Types.h"

namespace DBConsts {
// The placeholders are filled by position, so a reworded text must keep their number, kind and
// order in step with the argument list at its call.
constexpr const Char* SFieldNotFound = u"Field '%s' not found";
// UpdateRecord raises this in a state other than dsEdit, dsInsert and dsSetKey; since Post begins
// with UpdateRecord, posting while browsing ends here too.
constexpr const Char* SNotEditing = u"Dataset not in edit or insert mode";
constexpr const Char* SNoDataFound = u"No data found";
constexpr const Char* SFieldReadOnly = u"Field '%s' cannot be modified";
constexpr const Char* SFieldCannotBeRead = u"Field '%s' cannot be read";
constexpr const Char* SNotInFilter = u"Cannot access field '%s' in a filter";
constexpr const Char* SUnknownFieldType = u"Field '%s' is of an unknown type";
constexpr const Char* SDataSourceFixed = u"Operation not allowed in a DBCtrlGrid";
constexpr const Char* SNotReplicatable = u"Control cannot be used in a DBCtrlGrid";
constexpr const Char* SCircularDataLink = u"Circular datalinks are not allowed";
constexpr const Char* SDataSetUnidirectional = u"Operation not allowed on a unidirectional dataset";
constexpr const Char* SDataSetClosed = u"Cannot perform this operation on a closed dataset";
constexpr const Char* SDataSetOpen = u"Cannot perform this operation on an open dataset";
constexpr const Char* SDataSetReadOnly = u"Cannot modify a read-only dataset";
constexpr const Char* SDataSetEmpty = u"Cannot perform this operation on an empty dataset";
// Raised by Resync under rmExact, as when GotoBookmark asks for a record that can no longer be
// read.
constexpr const Char* SRecordNotFound = u"Record not found";
// Covers a bookmark of the wrong length as well as a data set whose bookmark size is zero.
constexpr const Char* SInvalidBookmark = u"Invalid bookmark";
constexpr const Char* SFieldAccessError = u"Cannot access field '%s' as type %s";
// BindFields passes the display name, then the type of the field, then the type of its definition.
// Swapping the last two placeholders would still format, but would report the types the wrong way
// round.
constexpr const Char* SFieldTypeMismatch = u"Type mismatch for field '%s', expecting: %s actual: %s";
constexpr const Char* SFieldRangeError = u"%g is not a valid value for field '%s'. The allowed range is %g to %g";
constexpr const Char* SNotIntegerValue = u"'%s' is not a valid integer value for field '%s'";
constexpr const Char* SNotFloatValue = u"'%s' is not a valid floating point value for field '%s'";
constexpr const Char* SNotBooleanValue = u"'%s' is not a valid boolean value for field '%s'";
constexpr const Char* SInvalidBoolValue = u"Invalid boolean value for field '%s'";
constexpr const Char* SNotDateTimeValue = u"'%s' is not a valid date and time value for field '%s'";
constexpr const Char* SFieldValueTooLarge = u"Value of field '%s' is too large";
constexpr const Char* SDuplicateFieldName = u"Duplicate field name '%s'";
constexpr const Char* SFieldIndexError = u"Field index out of range";
constexpr const Char* SFieldRequired = u"Field '%s' must have a value";
// BindFields raises this when the area for calculated and lookup values outgrows a 32-bit offset.
constexpr const Char* SRecordTooLarge = u"Record of dataset is too large";
constexpr const Char* SVariant = u"Variant";
}  // namespace DBConsts
