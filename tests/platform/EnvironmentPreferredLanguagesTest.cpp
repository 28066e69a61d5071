/*
 * Checks EnvironmentPreferredLanguages by giving it a lookup function over a fixed map instead of
 * the process environment, so each row decides exactly which variables exist. The first suite
 * compares the whole tag list the object builds. The second calls the static languageTag on single
 * locale names, where nullopt means the name yields no tag. Each row's name becomes the gtest test
 * name, so names must stay unique and use only letters, digits and underscores.
 */
#include "platform/EnvironmentPreferredLanguages.h"

#include <gtest/gtest.h>

#include <map>

namespace farrowcast {
namespace {

struct LanguagesCase {
  const char* name;
  // std::less<> lets the map's find take the std::string_view the lookup receives without building
  // a std::string.
  std::map<std::string, std::string, std::less<>> environment;
  std::vector<std::string> expected;
};

class EnvironmentPreferredLanguagesTest : public testing::TestWithParam<LanguagesCase> {};

// The list follows LANGUAGE, then the locale messages are shown in, as BCP 47 tags without repeats.
TEST_P(EnvironmentPreferredLanguagesTest, ReadsTheEnvironment) {
  const auto& environment = GetParam().environment;
  // The lambda holds environment by reference. This works because languages lives only inside this
  // test body.
  EnvironmentPreferredLanguages languages(
      [&environment](std::string_view name) -> std::optional<std::string> {
        const auto it = environment.find(name);
        // An absent key gives nullopt, while a present empty value comes back as an empty string.
        // EmptyVariableIsUnset shows that the class treats both alike.
        if (it == environment.end())
          return std::nullopt;
        return it->second;
      });
  // In LanguageListComesFirst, LANGUAGE fr_CA:fr:en gives fr-CA, fr and en, and LANG de_DE.UTF-8
  // then adds de-DE last. In RepeatsDropped, the de-DE from LANG is already in the list, so it is
  // not added again.
  EXPECT_EQ(languages.preferredLanguages(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, EnvironmentPreferredLanguagesTest,
    testing::Values(
        LanguagesCase{"CodesetDroppedAndUnderscoreBecomesHyphen", {{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
        LanguagesCase{"LanguageListComesFirst",
                      {{"LANGUAGE", "fr_CA:fr:en"}, {"LANG", "de_DE.UTF-8"}},
                      {"fr-CA", "fr", "en", "de-DE"}},
        LanguagesCase{"RepeatsDropped", {{"LANGUAGE", "de_DE:de"}, {"LANG", "de_DE.UTF-8"}}, {"de-DE", "de"}},
        LanguagesCase{"LcAllOverridesTheOthers",
                      {{"LC_ALL", "it_IT.UTF-8"}, {"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE"}},
                      {"it-IT"}},
        LanguagesCase{"LcMessagesOverridesLang", {{"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE"}}, {"es-ES"}},
        LanguagesCase{"EmptyVariableIsUnset", {{"LC_ALL", ""}, {"LANG", "pt_BR.UTF-8"}}, {"pt-BR"}},
        LanguagesCase{"CAndPosixNameNoLanguage", {{"LANGUAGE", "POSIX"}, {"LANG", "C.UTF-8"}}, {}},
        LanguagesCase{"EmptyLanguageEntriesSkipped", {{"LANGUAGE", ":en::"}}, {"en"}},
        LanguagesCase{"NothingSetGivesEmptyList", {}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

struct TagCase {
  const char* name;
  const char* locale;
  std::optional<std::string> tag;
};

class LanguageTagTest : public testing::TestWithParam<TagCase> {};

// Locale names become tags; names that are no language, or would break a header line, give nothing.
TEST_P(LanguageTagTest, ConvertsLocaleNames) {
  EXPECT_EQ(EnvironmentPreferredLanguages::languageTag(GetParam().locale), GetParam().tag);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LanguageTagTest,
    testing::Values(TagCase{"LanguageOnly", "fr", "fr"}, TagCase{"CaseNormalised", "EN_us", "en-US"},
                    TagCase{"ModifierDropped", "sr_RS@latin", "sr-RS"},
                    TagCase{"ScriptTitleCase", "zh_hant_TW", "zh-Hant-TW"},
                    TagCase{"NumericRegionKept", "es_419", "es-419"}, TagCase{"C", "C", std::nullopt},
                    TagCase{"Posix", "POSIX", std::nullopt}, TagCase{"Empty", "", std::nullopt},
                    TagCase{"LineBreakRejected", "en\r\nX-Evil: 1", std::nullopt},
                    TagCase{"SpaceRejected", "en US", std::nullopt},
                    TagCase{"DigitLanguageRejected", "12_US", std::nullopt},
                    TagCase{"TrailingSeparatorRejected", "en_", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace farrowcast
