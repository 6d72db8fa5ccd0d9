#include "grid/gong_fetch.h"

#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "core/print.h"

namespace pel::grid {

namespace {

const char* const kMsgNoAnswer = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : pas de réponse du serveur en %1 s :");
const char* const kMsgHttp = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : réponse HTTP %1 pour");
const char* const kMsgNetwork = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : échec de la requête");
const char* const kMsgTooLarge = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : page trop grande pour une liste :");

std::string arg(const char* source, double value) {
    return QString::fromStdString(pel::tr(source)).arg(value).toStdString();
}

}  // namespace

QNetworkReply* gong_lookup(QNetworkAccessManager& manager, const std::string& listingUrl, const std::string& date,
                           GongDone done, int timeoutMs) {
    QNetworkRequest request(QUrl(QString::fromStdString(listingUrl)));
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    auto tooLarge = std::make_shared<bool>(false);
    auto late = std::make_shared<bool>(false);
    // One deadline for the whole request; the transfer time-out above only watches for silence.
    QTimer::singleShot(timeoutMs, reply, [reply, late] {
        *late = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
        if (received > kGongMaxListingBytes || total > kGongMaxListingBytes) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, tooLarge, late, listingUrl, date, timeoutMs, done] {
        reply->deleteLater();
        GongOutcome outcome;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const std::string url = printable(listingUrl, 200);
        if (*tooLarge) {
            outcome.error = pel::tr(kMsgTooLarge) + " " + url;
        } else if (status != 0 && status != 200) {
            outcome.error = arg(kMsgHttp, status) + " " + url;
        } else if (*late || reply->error() == QNetworkReply::OperationCanceledError ||
                   reply->error() == QNetworkReply::TimeoutError) {
            // The transfer time-out cancels the request.
            outcome.error = arg(kMsgNoAnswer, timeoutMs / 1000.0) + " " + url;
        } else if (reply->error() != QNetworkReply::NoError) {
            outcome.error = pel::tr(kMsgNetwork) + " " + url + " : " + printable(reply->errorString().toStdString(), 200);
        } else {
            try {
                const GongImage image = gong_nearest_image(reply->readAll().toStdString(), date);
                outcome.imageUrl = listingUrl + image.name;
                outcome.minutes = image.minutes;
            } catch (const GongError& e) {
                outcome.error = e.what();
            }
        }
        done(outcome);
    });
    return reply;
}

}  // namespace pel::grid
