#include "uDemoAnswers.h"

#include "uDemoData.h"

// The sample data lives in its own library (data/), together with the dataset stream writer.
QByteArray DemoServerAnswer(int32_t ACmd, const QString& AExpr)
{
    return DemoDataAnswer(ACmd, AExpr);
}
