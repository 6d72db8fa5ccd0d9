// The network half of the update notice (Qt Network).
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "app/version_check.h"

namespace pel::app {

bool versionUrlAllowed(const QUrl& url) {
    // A URL without a host is refused, whatever its scheme.
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress addr(host);
    return !addr.isNull() && addr.isLoopback();
}

PageReply fetchPage(const QUrl& url, int timeoutMs, qint64 maxBytes) {
    PageReply result;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // Redirects are followed only when they do not go from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        // The declared size or the bytes received so far exceeding maxBytes aborts the reply;
        // total is -1 when unknown, which never trips the check.
        if (received > maxBytes || total > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // The reply may already be finished, and its finished signal already past, so exec is skipped
    // then.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // An oversized, failed or timed-out reply leaves status 0 and an empty body.
    if (!tooLarge && reply->error() == QNetworkReply::NoError) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
    }
    reply->deleteLater();
    return result;
}

}  // namespace pel::app
