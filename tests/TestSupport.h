#pragma once

#include <QString>

#include <gtest/gtest.h>

/// Expects the statement to throw TException whose Message() equals the text.
#define EXPECT_THROW_MSG(statement, TException, text)                                                                  \
    do {                                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
            ADD_FAILURE() << "expected " #TException " with \"" << QString(text).toStdString() << "\"";                \
        } catch (const TException& e) {                                                                                \
            EXPECT_EQ(e.Message().toStdString(), QString(text).toStdString());                                         \
        }                                                                                                              \
    } while (false)

/// gtest printing of QString values.
inline void PrintTo(const QString& AValue, std::ostream* AOut)
{
    *AOut << '"' << AValue.toStdString() << '"';
}
