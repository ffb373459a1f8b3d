/*
 * Chooses a picture file, decodes it on a worker thread and hands the result to the caller on the
 * UI thread. A missing choice still completes, with an empty result.
 */
#include "platform/qt/FilePictureSource.h"

#include "platform/qt/QtImageCodec.h"

#include <QDir>
#include <QImageReader>

#include <cstdlib>

namespace platform {

namespace {

// Builds name patterns such as "*.png" from the formats this Qt installation can read.
QStringList pictureFilters()
{
    QStringList filters;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        filters << "*." + QString::fromLatin1(format);
    return filters;
}

}  // namespace

FilePictureSource::FilePictureSource(std::string folder) : folder_(std::move(folder)) {}

std::string FilePictureSource::chosenFile() const
{
    if (const char* file = std::getenv("VELMORA_PICTURE"); file && *file) return file;
    if (folder_.empty()) return {};
    // QDir::Time sorts the latest change first, so the front entry is the newest.
    const QFileInfoList newestFirst =
        QDir(QString::fromStdString(folder_)).entryInfoList(pictureFilters(), QDir::Files | QDir::Readable, QDir::Time);
    return newestFirst.isEmpty() ? std::string() : newestFirst.front().absoluteFilePath().toStdString();
}

void FilePictureSource::pick(std::function<void(std::optional<Image>)> done)
{
    // The capture calls chosenFile() on the calling thread; only the decoding runs on the worker.
    tasks_.run([file = chosenFile(), done = std::move(done)]() mutable -> std::function<void()> {
        auto image = file.empty() ? std::nullopt : QtImageCodec::decodeFile(file);
        return [image = std::move(image), done = std::move(done)] {
            if (done) done(image);
        };
    });
}

}  // namespace platform
