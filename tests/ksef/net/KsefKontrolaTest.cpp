/*
 * Checks that KsefKontrola finds nothing wrong with a good invoice and names the trouble in a
 * spoiled one. Document builds the good XML; the cases pair it with another NIP or day, or damage
 * a copy of it in one place. Mentions then looks for the expected words among the problems
 * returned.
 */
#include "ksef/net/KsefKontrola.h"

#include "invoice/Faktura.h"
#include "ksef/KsefDocument.h"
#include "tests/ksef/KsefInvoices.h"

#include <gtest/gtest.h>

namespace {

std::string Document() {
    Faktura faktura;
    FillExportableInvoice(faktura);
    KsefDocument document;
    document.createdAt = 1767225600;
    // EXPECT is used because ASSERT returns without a value, which a function returning a string
    // cannot do.
    EXPECT_TRUE(document.Build(faktura));
    return document.xml;
}

bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    for (const std::string& problem : problems)
        if (problem.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(KsefKontrola, WhatKsefWouldRefuseIsToldBeforeSending) {
    const std::string good = Document();
    ASSERT_TRUE(KsefKontrola(good, "5260250274", "2026-12-25").empty());

    // Changes the first place only. When the text is missing, the expectation fails first and
    // names it, then replace throws for the position npos.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string copy = good;
        const size_t at = copy.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return copy.replace(at, from.size(), to);
    };
    // The byte C3 opens a two-byte character that is left unfinished, so the text is not UTF-8. C2
    // 80 and EF BF BE are well-formed and are refused for the characters they spell. The 1 000 001
    // spaces pass the size limit however long the invoice is.
    struct Case {
        std::string document;
        std::string nip;
        std::string today;
        const char* expected;
    } cases[] = {
        {good, "5260250274", "2026-01-04", "Data wystawienia 2026-01-05"},
        {good, "7770000005", "2026-12-25", "NIP sprzedawcy 5260250274"},
        {"\xEF\xBB\xBF" + good, "5260250274", "2026-12-25", "BOM"},
        {replaced("Kraków", "Krak\xC3"), "5260250274", "2026-12-25", "UTF-8"},
        {replaced("Kraków", "Krak\xC2\x80w"), "5260250274", "2026-12-25", "U+0080"},
        {replaced("Kraków", "Krak\xEF\xBF\xBE"), "5260250274", "2026-12-25", "U+FFFE"},
        {replaced("<Faktura", "<?php x?><Faktura"), "5260250274", "2026-12-25",
         "instrukcję przetwarzania"},
        {replaced("<P_2>", "<Nieznane/><P_2>"), "5260250274", "2026-12-25", "Schemat FA(3)"},
        {good + std::string(1000001, ' '), "5260250274", "2026-12-25", "1 000 000"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = KsefKontrola(c.document, c.nip, c.today);
        EXPECT_TRUE(Mentions(problems, c.expected))
            << c.expected << ": " << (problems.empty() ? "(none)" : problems[0]);
    }
}

} // namespace
