/*
 * Runs the GONG look-up's two requests on a QNetworkAccessManager without blocking. boundedGet
 * wraps one GET with an overall deadline, a size cap and a single completion callback that turns
 * each way of failing into a translated line. gong_lookup uses it for the listing and chooses the
 * nearest image. It returns a fetchImage closure that reuses the same manager, and
 * gong_fetch_image uses boundedGet for the image bytes.
 */
#include "grid/gong_fetch.h"

#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "core/print.h"
#include "grid/gong_image.h"

namespace pel::grid {

namespace {

const char* const kMsgNoAnswer = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : pas de réponse du serveur en %1 s :");
const char* const kMsgHttp = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : réponse HTTP %1 pour");
const char* const kMsgNetwork = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : échec de la requête");
const char* const kMsgTooLarge = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : page trop grande pour une liste :");
const char* const kMsgImageTooLarge = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : image trop grande (plus de %1 Mo) :");

// Translates `source` and fills its %1 with `value`.
std::string arg(const char* source, double value) {
    return QString::fromStdString(pel::tr(source)).arg(value).toStdString();
}

// A GET of `url` that ends within `timeoutMs` (the whole request) and takes at most `maxBytes`;
// `finish` gets the body, or the line that says why there is none (`tooLarge` when the cap was
// passed).
QNetworkReply* boundedGet(QNetworkAccessManager& manager, const std::string& url, qint64 maxBytes, int timeoutMs,
                          const std::string& tooLarge, std::function<void(const QByteArray&, const std::string&)> finish) {
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    // The transfer time-out aborts a request that receives no data for timeoutMs.
    request.setTransferTimeout(timeoutMs);
    // This policy follows redirects except those from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    // abort() alone reports OperationCanceledError for every cause, so these shared flags record
    // why the request was cut.
    auto over = std::make_shared<bool>(false);
    auto late = std::make_shared<bool>(false);
    // One deadline for the whole request; the transfer time-out above only watches for silence.
    QTimer::singleShot(timeoutMs, reply, [reply, late] {
        *late = true;
        // Using the reply as the timer's context drops the timer once the reply is deleted.
        reply->abort();
    });
    // total is the announced length, or −1 when unknown, so an announced oversize aborts early;
    // received catches a body that was not announced.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, over, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            *over = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, over, late, url, timeoutMs, tooLarge, finish] {
        // deleteLater waits for the event loop, so the reply stays readable for the rest of this
        // handler.
        reply->deleteLater();
        // Status 0 means no HTTP answer came, as when the request is aborted before the headers
        // arrive.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const std::string shown = printable(url, 200);
        // The size cap is tested first because its abort also reads as OperationCanceledError and
        // would otherwise be shown as a time-out.
        if (*over) {
            finish({}, tooLarge + " " + shown);
        } else if (status != 0 && status != 200) {
            finish({}, arg(kMsgHttp, status) + " " + shown);
        } else if (*late || reply->error() == QNetworkReply::OperationCanceledError ||
                   reply->error() == QNetworkReply::TimeoutError) {
            // The transfer time-out cancels the request.
            finish({}, arg(kMsgNoAnswer, timeoutMs / 1000.0) + " " + shown);
        } else if (reply->error() != QNetworkReply::NoError) {
            finish({}, pel::tr(kMsgNetwork) + " " + shown + " : " + printable(reply->errorString().toStdString(), 200));
        } else {
            // The body is handed on only when nothing failed.
            finish(reply->readAll(), {});
        }
    });
    return reply;
}

}  // namespace

QNetworkReply* gong_lookup(QNetworkAccessManager& manager, const std::string& listingUrl, const std::string& date,
                           GongDone done, int timeoutMs) {
    // The QPointer becomes null if the manager is destroyed before fetchImage runs, and the
    // closure then reports a network failure instead.
    QPointer<QNetworkAccessManager> keeper(&manager);
    return boundedGet(manager, listingUrl, kGongMaxListingBytes, timeoutMs, pel::tr(kMsgTooLarge),
                      [listingUrl, date, done, keeper](const QByteArray& body, const std::string& error) {
                          GongOutcome outcome;
                          outcome.error = error;
                          // The listing is searched only when the transfer succeeded; a GongError
                          // (no image, bad date) becomes the outcome's error line.
                          if (outcome.ok()) {
                              try {
                                  const GongImage image = gong_nearest_image(body.toStdString(), date);
                                  outcome.imageUrl = listingUrl + image.name;
                                  outcome.imageName = image.name;
                                  outcome.minutes = image.minutes;
                                  const std::string url = outcome.imageUrl;
                                  // The closure holds only the guarded manager and the image
                                  // address, so it can be called after this handler has returned.
                                  outcome.fetchImage = [keeper, url](GongBytesDone got, int ms) -> QObject* {
                                      if (!keeper) {
                                          // `got` is called before the null return, as
                                          // GongOutcome's contract states.
                                          got({{}, pel::tr(kMsgNetwork) + " " + printable(url, 200)});
                                          return nullptr;
                                      }
                                      return gong_fetch_image(*keeper, url, std::move(got), ms);
                                  };
                              } catch (const GongError& e) {
                                  outcome.error = e.what();
                              }
                          }
                          // finish runs once per reply, so `done` is called once, whether it finds
                          // an image or an error.
                          done(outcome);
                      });
}

QNetworkReply* gong_fetch_image(QNetworkAccessManager& manager, const std::string& imageUrl, GongBytesDone done,
                                int timeoutMs) {
    // The limit is divided in integers, so the message gives whole megabytes rounded down.
    return boundedGet(manager, imageUrl, kGongMaxImageBytes, timeoutMs,
                      arg(kMsgImageTooLarge, kGongMaxImageBytes / (1024 * 1024)),
                      [done](const QByteArray& body, const std::string& error) {
                          // An empty error means the bytes arrived whole.
                          done({body.toStdString(), error});
                      });
}

}  // namespace pel::grid
