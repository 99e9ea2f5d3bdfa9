#include "uEventBus.h"

#include "uExceptions.h"
#include "uSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {
// A subscriber that fails must neither end the program (a queued delivery runs inside the event loop) nor
// keep the event from the subscribers after it. Broken contracts stay assertions.
void DeliverGuarded(const std::function<void(std::unique_ptr<TEvent>)>& ADeliver, std::unique_ptr<TEvent> AEvent,
                    const TErrorReporter& AOnError)
{
    try {
        ADeliver(std::move(AEvent));
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception& e) {
        AOnError(e.Message());
    } catch (const std::exception& e) {
        AOnError(QString::fromUtf8(e.what()));
    }
}
} // namespace

TEventBus::TEventBus(TErrorReporter AOnError)
    : FOnError(AOnError ? std::move(AOnError)
                        : [](const QString& AMessage) { Log(QStringLiteral("Error: ") + AMessage); })
{}

TEventBus::~TEventBus()
{
    // Deliveries still queued go nowhere once the bus, and whoever hears its errors, is gone.
    for (const TSubscriptionPtr& subscription : FSubscriptions)
        subscription->Active = false;
    for (const auto& [subscriber, watch] : FDestroyWatches)
        QObject::disconnect(watch);
}

void TEventBus::AddSubscription(QObject* ASubscriber, std::type_index AType,
                                std::function<void(std::unique_ptr<TEvent>)> ADeliver)
{
    auto subscription = std::make_shared<TSubscription>(ASubscriber, AType, std::move(ADeliver));
    const QMutexLocker lock(&FMutex);
    FSubscriptions.push_back(std::move(subscription));
    // A subscriber that forgets to unsubscribe must not leave a dangling entry behind.
    if (!FDestroyWatches.contains(ASubscriber))
        FDestroyWatches[ASubscriber] =
            QObject::connect(ASubscriber, &QObject::destroyed, [this, ASubscriber] { Unsubscribe(ASubscriber); });
}

void TEventBus::Unsubscribe(const QObject* ASubscriber)
{
    const QMutexLocker lock(&FMutex);
    auto removed = std::remove_if(FSubscriptions.begin(), FSubscriptions.end(), [ASubscriber](const auto& s) {
        if (s->Subscriber != ASubscriber)
            return false;
        s->Active = false;
        return true;
    });
    FSubscriptions.erase(removed, FSubscriptions.end());
    if (const auto watch = FDestroyWatches.find(ASubscriber); watch != FDestroyWatches.end()) {
        QObject::disconnect(watch->second);
        FDestroyWatches.erase(watch);
    }
}

bool TEventBus::IsSubscribed(const QObject* ASubscriber) const
{
    const QMutexLocker lock(&FMutex);
    return std::any_of(FSubscriptions.begin(), FSubscriptions.end(),
                       [ASubscriber](const TSubscriptionPtr& s) { return s->Subscriber == ASubscriber; });
}

void TEventBus::Post(std::unique_ptr<TEvent> AEvent)
{
    if (!AEvent)
        return;
    const std::type_index type(typeid(*AEvent));
    std::vector<TSubscriptionPtr> targets;
    {
        const QMutexLocker lock(&FMutex);
        for (const auto& s : FSubscriptions)
            if (s->EventType == type)
                targets.push_back(s);
    }

    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const bool onMainThread = QThread::currentThread() == app->thread();
    for (const auto& subscription : targets) {
        if (!subscription->Active)
            continue;
        std::unique_ptr<TEvent> copy = AEvent->Clone();
        if (onMainThread) {
            DeliverGuarded(subscription->Deliver, std::move(copy), FOnError);
            continue;
        }
        // The copy travels in a shared holder because the queued functor must be copyable.
        auto holder = std::make_shared<std::unique_ptr<TEvent>>(std::move(copy));
        QMetaObject::invokeMethod(
            app,
            [subscription, holder, onError = FOnError] {
                if (subscription->Active && *holder)
                    DeliverGuarded(subscription->Deliver, std::move(*holder), onError);
            },
            Qt::QueuedConnection);
    }
}
