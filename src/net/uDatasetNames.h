/*
 * Declares the names the dataset reader recognises and the tables it needs to read them. One macro
 * list generates both the TName enumerators and their texts, so an enumerator's value is its
 * text's index; row states and field types have parallel text tables. TKnownNames case-folds all
 * three into hash maps, and each dictionary entry (TDictEntry) is resolved against them once. The
 * property lists pair names with value kinds so the reader can step over whole objects, and PassOf
 * sorts field types into the passes of a value block.
 */
#pragma once

// The names of a dataset stream's object tree, and the property lists the reader walks. Used only by the
// reader (uDatasetStream.cpp).

#include "uMemColumn.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace DatasetStream {
// Every name the reader looks for. The dictionary of a stream is mapped onto these once, so that the
// property-by-property walk compares small integers.
// clang-format off
#define QUENOR_DATASET_NAMES(X)                                                                                   \
    X(Manager) X(TableList) X(Table) X(ColumnList) X(Column) X(ConstraintList) X(UniqueConstraint)                \
    X(ForeignKeyConstraint) X(CheckConstraint) X(ViewList) X(View) X(ViewMechList) X(MechSort) X(MechRowState)    \
    X(MechRange) X(MechDistinct) X(MechFilter) X(MechDetails) X(MechMaster) X(AggregateList) X(Aggregate)          \
    X(RowList) X(TableRowList) X(TableRowList_Updates) X(Row) X(Exception) X(Original) X(Current) X(Proposed)     \
    X(RelationList) X(Relation) X(UpdatesJournal) X(Changes) X(Change) X(Name) X(CaseSensitive)                   \
    X(EnforceConstraints) X(Locale) X(UpdatesRegistry) X(Round2Scale) X(CheckPrecision) X(StrsTrim2Len)           \
    X(CheckNotNull) X(CheckReadOnly) X(SourceName) X(SourceID) X(TabID) X(MinimumCapacity) X(Nested)              \
    X(InlineDataSize) X(DataType) X(Precision) X(Scale) X(Size) X(Searchable) X(AllowNull) X(FixedLen)            \
    X(BlobData) X(ReadOnly) X(AutoInc) X(Default) X(RowVersion) X(Internal) X(Calculated) X(Volatile)    \
    X(Unnamed) X(Virtual) X(Base) X(Expr) X(AutoIncrement) X(AutoIncrementSeed) X(AutoIncrementStep) X(Caption)   \
    X(Expression) X(OAllowNull) X(OUnique) X(OReadOnly) X(OInUpdate) X(OInWhere) X(OInKey) X(OAfterInsChanged)    \
    X(OAfterUpdChanged) X(OriginName) X(OriginTabName) X(OriginColName) X(SourceDataType) X(SourcePrecision)      \
    X(SourceScale) X(SourceSize) X(SourceDataTypeName) X(SourceDirectory) X(SourceGenerator) X(Enforce) X(Rely)   \
    X(CheckTime) X(Message) X(ColumnNames) X(NoCase) X(NullFirst) X(DescNullLast) X(Descending) X(Unique)         \
    X(Primary) X(NoSymbols) X(RelatedColumnNames) X(RelatedTableName) X(DeleteRule) X(InsertRule) X(UpdateRule)   \
    X(AcceptRejectRule) X(FieldValueRequired) X(ParentMessage) X(Active) X(SourceView) X(Locator) X(Columns)      \
    X(DescendingColumns) X(CaseInsensitiveColumns) X(Initializing) X(Detached) X(Inserted) X(Deleted)             \
    X(Modified) X(Unchanged) X(Editing) X(Calculating) X(Checking) X(Destroying) X(ForceWrite)                    \
    X(ImportingCurent) X(ImportingOriginal) X(ImportingProposed) X(BottomExclusive) X(TopExclusive)               \
    X(BottomColumnCount) X(TopColumnCount) X(ColumnCount) X(Partial) X(ParentRelation) X(ChildRelation)           \
    X(GroupingLevel) X(RowID) X(RowState) X(RowPriorState) X(ChildTable) X(ChildKeyConstraint)                    \
    X(ChildColumnNames) X(ParentTable) X(ParentKeyConstraint) X(ParentColumnNames) X(SavePoint) X(ChangeNumber)
// clang-format on

// Names are compared case-insensitively, so the column attribute "ROWID" and the row property "RowID" are
// one name.
enum TName : int16_t
{
    // Returned when a dictionary text matches no name; it sits below the first enumerator, so real
    // names count from 0.
    nUnknownName = -1,
// Each macro entry becomes an enumerator in list order, Manager being 0, so nNameCount equals the
// number of entries and sizes cNameTexts.
#define QUENOR_ENUM_ENTRY(N) n##N,
    QUENOR_DATASET_NAMES(QUENOR_ENUM_ENTRY)
#undef QUENOR_ENUM_ENTRY
        nNameCount
};

// The same list stringized, so cNameTexts[nTable] is "Table"; the macro is undefined once both
// uses are done.
constexpr std::array<const char*, nNameCount> cNameTexts = {
#define QUENOR_TEXT_ENTRY(N) #N,
    QUENOR_DATASET_NAMES(QUENOR_TEXT_ENTRY)
#undef QUENOR_TEXT_ENTRY
};
#undef QUENOR_DATASET_NAMES

// Enumerators from 0 follow cRowStateTexts' order, so index i of that array is TRowState(i);
// Unknown marks a text that is no row state.
enum class TRowState : int8_t
{
    Unknown = -1,
    rsInitializing,
    rsDetached,
    rsInserted,
    rsDeleted,
    rsModified,
    rsUnchanged,
    rsEditing,
    rsCalculating,
    rsChecking,
    rsDestroying,
    rsForceWrite,
    rsImportingCurent,
    rsImportingOriginal,
    rsImportingProposed,
};
// Fourteen texts, one per TRowState from rsInitializing to rsImportingProposed, spelled as the
// stream spells them.
constexpr std::array<const char*, 14> cRowStateTexts = {
    "rsInitializing", "rsDetached",        "rsInserted",          "rsDeleted",           "rsModified",
    "rsUnchanged",    "rsEditing",         "rsCalculating",       "rsChecking",          "rsDestroying",
    "rsForceWrite",   "rsImportingCurent", "rsImportingOriginal", "rsImportingProposed",
};

// What the dictionary's entries mean to the reader: the name, data type or row state they stand for.
struct TKnownNames
{
    // Keys are case-folded, so a lookup must case-fold its text too.
    QHash<QString, TName> Names;
    // Case-folded field type text to the integer value of its TFieldType.
    QHash<QString, int> DataTypes;
    QHash<QString, TRowState> RowStates;

    // Each table is walked in index order; QHash::insert replaces, so a later text folding to an
    // earlier key would win.
    TKnownNames()
    {
        for (int i = 0; i < nNameCount; ++i)
            Names.insert(QString::fromLatin1(cNameTexts[static_cast<size_t>(i)]).toCaseFolded(), TName(i));
        // FieldTypeName gives every index below cFieldTypeCount a text, so each field type can be
        // found by name.
        for (int i = 0; i < cFieldTypeCount; ++i)
            DataTypes.insert(FieldTypeName(TFieldType(i)).toCaseFolded(), i);
        for (size_t i = 0; i < cRowStateTexts.size(); ++i)
            RowStates.insert(QString::fromLatin1(cRowStateTexts[i]).toCaseFolded(), TRowState(i));
    }
};

// Returns the single shared instance, built on first use.
[[nodiscard]] const TKnownNames& KnownNames();

// One dictionary entry resolved against KnownNames: Name, DataType and RowState each keep their
// no-match default unless the text matches that kind, so one text can match several kinds.
struct TDictEntry
{
    QString Text;
    TName Name = nUnknownName;
    int DataType = -1;
    TRowState RowState = TRowState::Unknown;
};

// Tells SkipValue how a property's value is encoded so it can be stepped over.
enum class TPropType : uint8_t
{
    Boolean,
    Integer,
    UInteger,
    String,
    Enumeration,
};

// One expected property: the name looked for and the kind of its value.
struct TPropDef
{
    TName Name;
    TPropType Type;
};

using TPropList = std::initializer_list<TPropDef>;

// Property lists of the objects whose values nobody needs; they are read (to stay in step) and dropped.
inline constexpr TPropType B = TPropType::Boolean;
inline constexpr TPropType I = TPropType::Integer;
inline constexpr TPropType U = TPropType::UInteger;
inline constexpr TPropType S = TPropType::String;
inline constexpr TPropType E = TPropType::Enumeration;

// Every property a column may carry after Size; ReadColumn skips all of them.
inline const TPropList cColumnAttributes = {
    {nSearchable, B},
    {nAllowNull, B},
    {nFixedLen, B},
    {nBlobData, B},
    {nReadOnly, B},
    {nAutoInc, B},
    {nRowID, B},
    {nDefault, B},
    {nRowVersion, B},
    {nInternal, B},
    {nCalculated, B},
    {nVolatile, B},
    {nUnnamed, B},
    {nVirtual, B},
    {nBase, B},
    {nExpr, B},
    {nAutoIncrement, B},
    {nAutoIncrementSeed, I},
    {nAutoIncrementStep, I},
    {nCaption, S},
    {nExpression, S},
    {nOAllowNull, B},
    {nOUnique, B},
    {nOReadOnly, B},
    {nOInUpdate, B},
    {nOInWhere, B},
    {nOInKey, B},
    {nOAfterInsChanged, B},
    {nOAfterUpdChanged, B},
    {nOriginName, S},
    {nOriginTabName, S},
    {nOriginColName, S},
    {nSourceDataType, E},
    {nSourcePrecision, I},
    {nSourceScale, I},
    {nSourceSize, I},
    {nSourceDataTypeName, S},
    {nSourceDirectory, S},
    {nSourceGenerator, S},
};
// Shared head of unique, foreign-key and check constraints; each kind's own list follows it.
inline const TPropList cConstraintCommon = {{nName, S}, {nEnforce, B}, {nRely, B}, {nCheckTime, E}, {nMessage, S}};
// Shared by unique constraints and sort mechanisms, read after their own lists.
inline const TPropList cSortOptions = {{nNoCase, B}, {nNullFirst, B}, {nDescNullLast, B}, {nDescending, B},
                                       {nUnique, B}, {nPrimary, B},   {nNoSymbols, B}};
inline const TPropList cForeignKey = {{nColumnNames, S},      {nRelatedColumnNames, S}, {nRelatedTableName, S},
                                      {nDeleteRule, E},       {nInsertRule, E},         {nUpdateRule, E},
                                      {nAcceptRejectRule, E}, {nFieldValueRequired, B}, {nParentMessage, S}};
inline const TPropList cMechCommon = {{nActive, B}, {nLocator, B}};
inline const TPropList cMechSort = {
    {nExpression, S}, {nColumns, S}, {nDescendingColumns, S}, {nCaseInsensitiveColumns, S}};
// One flag per row state, in TRowState's order.
inline const TPropList cMechRowState = {
    {nInitializing, B}, {nDetached, B},        {nInserted, B},          {nDeleted, B},          {nModified, B},
    {nUnchanged, B},    {nEditing, B},         {nCalculating, B},       {nChecking, B},         {nDestroying, B},
    {nForceWrite, B},   {nImportingCurent, B}, {nImportingOriginal, B}, {nImportingProposed, B}};
// Also read by the details and master mechanisms, each of which then adds a relation name.
inline const TPropList cMechRange = {
    {nBottomExclusive, B}, {nTopExclusive, B}, {nBottomColumnCount, I}, {nTopColumnCount, I}};
inline const TPropList cMechFilter = {{nExpression, S}, {nNoCase, B}, {nPartial, B}};
inline const TPropList cAggregate = {{nName, S}, {nActive, B}, {nExpression, S}, {nGroupingLevel, I}};
// ReadManager walks this list and keeps only ChildTable; the other entries are skipped when
// present.
inline const TPropList cRelation = {
    {nName, S},   {nChildTable, S},  {nChildKeyConstraint, S},  {nChildColumnNames, S},
    {nNested, B}, {nParentTable, S}, {nParentKeyConstraint, S}, {nParentColumnNames, S}};

// Which pass of a value block carries a column's values.
enum class TPass : uint8_t
{
    // The numeric order is the order of passes in a value block: ReadValueBlock puts it above the
    // column number, so None (0) never carries values and Fixed, ParentRef and Large must come in
    // that order.
    None,
    Fixed,
    ParentRef,
    Large,
};

// Only dtParentRowRef gets ParentRef; the reader turns it into None for versions below 15.
[[nodiscard]] TPass PassOf(TFieldType AType);
} // namespace DatasetStream
