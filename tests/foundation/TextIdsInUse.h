#pragma once
// Every language text id and operation code that the code asks for. Each of them must have a
// text in all four interface languages; extend these lists with the ids a change starts using.

inline constexpr int kLanguageTextIds[] = {
    10001, 10002, 10003, 10004, 10005, 10007, 10008, 10009, 10011, 10012, 10014, 10042, 10046,
    10047, 10064, 10065, 10074, 10122, 10123, 10163, 10212, 10218, 10248, 10249, 10260, 10261,
    10262, 10263, 10264, 10266, 10273, 10274, 10275, 10276, 10277, 10278, 10279, 10290, 10291,
    10292, 10293, 10294, 10299, 10310, 10442, 10443, 10444, 10445, 10446, 10515, 10517, 10518,
    10519, 10545, 10616, 10623, 10625, 10626, 10629, 10643, 10697, 10911, 10912, 10916, 10917,
    10918, 10919, 10998, 10999, 11011, 11032, 11041, 11050, 11057, 11098, 11114, 11115, 11118,
    11119, 11122, 11176, 11183, 11184, 11188, 11196, 11197, 11208, 11223, 11241,
};

inline constexpr int kOperationCodes[] = {
    10001, 10002, 10101, 10102, 10103, 10104, 10105, 10106, 10107, 10108, 10109, 10110,
    10111, 10112, 10113, 10114, 10115, 40005, 60006, 60101, 60102, 60103, 60104, 60105,
    60106, 60107, 60108, 60109, 60110, 60111, 60112, 60113, 60114, 60115, 60116, 60117,
};

// The file name suffixes of the interface languages: Simplified Chinese, English, Portuguese,
// Russian.
inline constexpr const char* kLanguageSuffixes[] = {"cn", "en", "ptg", "ru"};
