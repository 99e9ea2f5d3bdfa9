#pragma once

#include "uSupport.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

/// Base of everything posted on the bus. Each subscriber receives its own deep copy.
class TEvent
{
public:
    virtual ~TEvent() = default;
    [[nodiscard]] virtual std::unique_ptr<TEvent> Clone() const = 0;
};

/// Publish/subscribe with delivery on the main thread.
///
/// A subscription is for one exact event class (subclasses are not delivered to subscribers of their
/// base). Subscribers are served in registration order, each with a copy it owns. A post on the main
/// thread delivers before Post returns; a post from any other thread is queued to the main thread, and a
/// queued delivery is dropped when its subscriber has unsubscribed (or was destroyed) in the meantime.
/// A subscriber that throws has its message handed to the bus's error reporter; the others still get the
/// event. Only a broken contract (EAssertionFailed) passes through.
class TEventBus
{
public:
    /// AOnError receives the message of a subscriber that failed; without one it is only logged.
    explicit TEventBus(TErrorReporter AOnError = {});
    ~TEventBus();
    TEventBus(const TEventBus&) = delete;
    TEventBus& operator=(const TEventBus&) = delete;

    /// Subscribes AMethod of ASubscriber to events of exactly the class TEv.
    template <typename TEv, typename TSub>
    void Subscribe(TSub* ASubscriber, void (TSub::*AMethod)(std::unique_ptr<TEv>))
    {
        static_assert(std::is_base_of_v<TEvent, TEv>);
        static_assert(std::is_base_of_v<QObject, TSub>);
        QPointer<TSub> guard(ASubscriber);
        AddSubscription(ASubscriber, typeid(TEv), [guard, AMethod](std::unique_ptr<TEvent> AEvent) {
            if (TSub* subscriber = guard.data())
                (subscriber->*AMethod)(std::unique_ptr<TEv>(static_cast<TEv*>(AEvent.release())));
        });
    }

    /// Removes every subscription of the object; deliveries already queued for it are dropped.
    void Unsubscribe(const QObject* ASubscriber);
    [[nodiscard]] bool IsSubscribed(const QObject* ASubscriber) const;

    /// Hands the event to the bus, which frees it once every subscriber has its copy.
    void Post(std::unique_ptr<TEvent> AEvent);

private:
    struct TSubscription
    {
        TSubscription(const QObject* ASubscriber, std::type_index AType,
                      std::function<void(std::unique_ptr<TEvent>)> ADeliver)
            : Subscriber(ASubscriber)
            , EventType(AType)
            , Deliver(std::move(ADeliver))
        {}
        const QObject* Subscriber;
        std::type_index EventType;
        std::function<void(std::unique_ptr<TEvent>)> Deliver;
        std::atomic<bool> Active{true};
    };
    using TSubscriptionPtr = std::shared_ptr<TSubscription>;

    void AddSubscription(QObject* ASubscriber, std::type_index AType,
                         std::function<void(std::unique_ptr<TEvent>)> ADeliver);

    TErrorReporter FOnError;
    mutable QMutex FMutex;
    std::vector<TSubscriptionPtr> FSubscriptions;
    /// Per subscriber, the watch on its destruction; dropped with its last subscription or with the bus.
    std::map<const QObject*, QMetaObject::Connection> FDestroyWatches;
};
