// SPDX-License-Identifier: MIT
#include "platform/qt/svg_text.h"

#include <QFont>
#include <QFontInfo>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace quarvex::platform {

namespace {

// "DejaVu Sans, sans-serif": the face fontconfig gives for `family`, then the generic one.
// A name with other characters than letters, digits, blanks and hyphens is quoted.
QString FamilyList(const QString& family) {
    const QFontInfo info{QFont(family)};
    const QString actual = info.family().isEmpty() ? family : info.family();
    const QString generic =
        info.fixedPitch() ? QStringLiteral("monospace")
        : actual.contains(QStringLiteral("Serif")) && !actual.contains(QStringLiteral("Sans"))
            ? QStringLiteral("serif")
            : QStringLiteral("sans-serif");
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9 -]*$"));
    const QString name =
        plainName.match(actual).hasMatch()
            ? actual
            : QLatin1Char('\'') + QString(actual).remove(QLatin1Char('\'')) + QLatin1Char('\'');
    return (name + QStringLiteral(", ") + generic).toHtmlEscaped();
}

QString Attribute(const QString& attributes, const QString& name) {
    const QRegularExpression pattern(QStringLiteral("\\s") + name +
                                     QStringLiteral("=\"([^\"]*)\""));
    return pattern.match(attributes).captured(1);
}

}  // namespace

QByteArray FinishSvgText(const QByteArray& svg, const SvgTextNotes& notes) {
    QString text = QString::fromUtf8(svg);

    // Families: each distinct name resolved once.
    static const QRegularExpression familyPattern(QStringLiteral("font-family=\"([^\"]*)\""));
    QHash<QString, QString> families;
    QString withFamilies;
    withFamilies.reserve(text.size() + text.size() / 8);
    qsizetype done = 0;
    for (auto it = familyPattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString family = match.captured(1);
        auto found = families.find(family);
        if (found == families.end()) found = families.insert(family, FamilyList(family));
        withFamilies += QStringView(text).mid(done, match.capturedStart() - done);
        withFamilies += QStringLiteral("font-family=\"") + *found + QLatin1Char('"');
        done = match.capturedEnd();
    }
    withFamilies += QStringView(text).mid(done);
    text = std::move(withFamilies);

    // Anchors: the texts that were centred or right-aligned, by their text; of those with the
    // same text the one drawn nearest, within kNear units (a picture played back may put the
    // baseline a fraction of a unit off: y="12.1406" for 12).
    constexpr double kNear = 1.5;
    QMultiHash<QString, const SvgTextNote*> anchored;
    for (const SvgTextNote& note : notes) {
        if (note.anchor != SvgTextAnchor::Start) anchored.insert(note.text.toHtmlEscaped(), &note);
    }
    if (anchored.isEmpty()) return text.toUtf8();

    static const QRegularExpression textPattern(QStringLiteral("<text\\b([^>]*)>([^<]*)</text>"));
    static const QRegularExpression xPattern(QStringLiteral("\\sx=\"[^\"]*\""));
    QString result;
    result.reserve(text.size() + text.size() / 8);
    done = 0;
    for (auto it = textPattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString attributes = match.captured(1);
        bool xGood = false;
        bool yGood = false;
        const double x = Attribute(attributes, QStringLiteral("x")).toDouble(&xGood);
        const double y = Attribute(attributes, QStringLiteral("y")).toDouble(&yGood);
        const QString content = match.captured(2);
        const SvgTextNote* note = nullptr;
        double best = 2 * kNear;
        for (auto candidate = anchored.constFind(content);
             xGood && yGood && candidate != anchored.cend() && candidate.key() == content;
             ++candidate) {
            const double dx = std::abs(x - (*candidate)->left);
            const double dy = std::abs(y - (*candidate)->baseline);
            if (dx < kNear && dy < kNear && dx + dy < best) {
                best = dx + dy;
                note = *candidate;
            }
        }
        if (note == nullptr) continue;
        attributes.replace(
            xPattern, QStringLiteral(" x=\"") + QString::number(note->anchorX) + QLatin1Char('"'));
        const QString anchor = note->anchor == SvgTextAnchor::Middle ? QStringLiteral("middle")
                                                                     : QStringLiteral("end");
        result += QStringView(text).mid(done, match.capturedStart() - done);
        result += QStringLiteral("<text text-anchor=\"") + anchor + QLatin1Char('"') + attributes +
                  QLatin1Char('>') + content + QStringLiteral("</text>");
        done = match.capturedEnd();
    }
    result += QStringView(text).mid(done);
    return result.toUtf8();
}

}  // namespace quarvex::platform
