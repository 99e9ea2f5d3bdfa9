#pragma once

// Dataset streams shaped the way a hostile server would craft them: small on the wire, but declaring many
// columns, many deleted rows or many rows of null cells. Shared by the reader's tests and the fuzz seeds.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <string>
#include <vector>

struct THostileShape
{
    std::string Name;
    int Columns;
    bool TypedColumns; ///< columns carry a data type (dtInt32); otherwise they have no property at all
    int Rows;
    bool Deleted;     ///< every row is marked deleted
    bool ValueBlocks; ///< every row has a value block
    bool Values;      ///< the block holds a value of the last column; otherwise it is empty
    qsizetype Gap;    ///< bytes between the object tree and the dictionary
};

inline const std::vector<THostileShape>& HostileShapes()
{
    static const std::vector<THostileShape> shapes = {
        {"unnamed_columns_deleted_rows", 60000, false, 60000, true, true, false, 0},
        {"unnamed_columns_deleted_rows_without_blocks", 60000, false, 60000, true, false, false, 0},
        {"null_rows", 1000, true, 700000, false, false, false, 0},
        {"null_rows_and_gap", 1000, true, 36000, false, false, false, 2500000},
        {"typed_columns_deleted_rows_with_values", 5000, true, 60000, true, true, true, 0},
    };
    return shapes;
}

inline QByteArray MakeHostileStream(const THostileShape& AShape)
{
    const QList<QByteArray> names = {"Manager",        "TableList", "Table",    "ColumnList", "Column",
                                     "ConstraintList", "ViewList",  "RowList",  "Row",        "Original",
                                     "RowState",       "rsDeleted", "DataType", "dtInt32",    "RelationList"};
    auto index = [&names](const char* AName) { return static_cast<uint16_t>(names.indexOf(QByteArray(AName))); };
    QByteArray out("ADBS\x0f\x00\x00\x00\x00\x00\x00\x00", 12);
    auto u16 = [&out](uint16_t AValue) {
        char bytes[2];
        qToLittleEndian<quint16>(AValue, bytes);
        out.append(bytes, 2);
    };
    auto begin = [&](const char* AName) {
        out.append('\xFF');
        out.append(static_cast<char>(index(AName)));
    };
    auto end = [&out] { out.append('\xFE'); };

    begin("Manager");
    begin("TableList");
    begin("Table");
    begin("ColumnList");
    for (int i = 0; i < AShape.Columns; ++i) {
        begin("Column");
        if (AShape.TypedColumns) {
            u16(index("DataType"));
            u16(index("dtInt32"));
        }
        end();
    }
    end();
    begin("ConstraintList");
    end();
    begin("ViewList");
    end();
    begin("RowList");
    for (int i = 0; i < AShape.Rows; ++i) {
        begin("Row");
        if (AShape.Deleted) {
            u16(index("RowState"));
            u16(index("rsDeleted"));
        }
        if (AShape.ValueBlocks) {
            begin("Original");
            if (AShape.Values) {
                u16(static_cast<uint16_t>(AShape.Columns - 1));
                u16(static_cast<uint16_t>(i));
                u16(0);
            }
            end();
        }
        end();
    }
    end();
    end(); // table
    end(); // table list
    begin("RelationList");
    end();
    end(); // manager
    out.append(AShape.Gap, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(out.size()), out.data() + 8);
    for (const QByteArray& name : names) {
        u16(static_cast<uint16_t>(name.size() * 2));
        for (const char c : name)
            u16(static_cast<uint16_t>(c));
    }
    return out;
}
