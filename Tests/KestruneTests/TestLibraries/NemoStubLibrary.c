/* A stand-in for a native inverse text normalisation library. It exports the
 * "nemo_*" functions (only the three mandatory ones when built with
 * NEMO_STUB_MINIMAL), records what reaches them, answers as the test asks
 * through the "nemo_stub_*" functions, and checks that every text it hands
 * out is released exactly once. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define NEMO_STUB_EXPORT __attribute__((visibility("default")))

enum {
    nemoStubEcho = 0,       /* a copy of the input */
    nemoStubPrefixed = 1,   /* "written:" followed by the input */
    nemoStubNull = 2,       /* no text */
    nemoStubInvalidUtf8 = 3 /* "a", a stray continuation byte, "z" */
};

enum { nemoStubMaxOutstanding = 64, nemoStubMaxInput = 4096 };

static int mode = nemoStubEcho;
static char lastInput[nemoStubMaxInput];
static const char* lastFunction = "";
static uint32_t lastMaxSpan = 0;
static void* outstanding[nemoStubMaxOutstanding];
static int handedOut = 0;
static int released = 0;
static int badReleases = 0;
static uint32_t ruleCount = 0;
static char lastRuleSpoken[nemoStubMaxInput];
static char lastRuleWritten[nemoStubMaxInput];

static void copyText(char* destination, const char* text) {
    strncpy(destination, text, nemoStubMaxInput - 1);
    destination[nemoStubMaxInput - 1] = '\0';
}

static char* handOut(const char* text) {
    char* copy = malloc(strlen(text) + 1);
    if (copy == NULL) {
        return NULL;
    }
    strcpy(copy, text);
    for (int slot = 0; slot < nemoStubMaxOutstanding; ++slot) {
        if (outstanding[slot] == NULL) {
            outstanding[slot] = copy;
            ++handedOut;
            return copy;
        }
    }
    free(copy);
    return NULL;
}

static char* answer(const char* function, const char* input) {
    lastFunction = function;
    copyText(lastInput, input);
    switch (mode) {
    case nemoStubNull:
        return NULL;
    case nemoStubInvalidUtf8:
        return handOut("a\x80z");
    case nemoStubPrefixed: {
        char buffer[nemoStubMaxInput + 16];
        strcpy(buffer, "written:");
        strncat(buffer, input, nemoStubMaxInput - 1);
        return handOut(buffer);
    }
    default:
        return handOut(input);
    }
}

NEMO_STUB_EXPORT char* nemo_normalize(const char* text) {
    return answer("nemo_normalize", text);
}

NEMO_STUB_EXPORT void nemo_free_string(char* text) {
    for (int slot = 0; slot < nemoStubMaxOutstanding; ++slot) {
        if (text != NULL && outstanding[slot] == text) {
            outstanding[slot] = NULL;
            free(text);
            ++released;
            return;
        }
    }
    ++badReleases;
}

NEMO_STUB_EXPORT const char* nemo_version(void) {
    return "stub 1.0";
}

#ifndef NEMO_STUB_MINIMAL

NEMO_STUB_EXPORT char* nemo_normalize_sentence(const char* text) {
    return answer("nemo_normalize_sentence", text);
}

NEMO_STUB_EXPORT char* nemo_normalize_sentence_with_max_span(const char* text, uint32_t maxSpan) {
    lastMaxSpan = maxSpan;
    return answer("nemo_normalize_sentence_with_max_span", text);
}

NEMO_STUB_EXPORT void nemo_add_rule(const char* spoken, const char* written) {
    copyText(lastRuleSpoken, spoken);
    copyText(lastRuleWritten, written);
    ++ruleCount;
}

NEMO_STUB_EXPORT int32_t nemo_remove_rule(const char* spoken) {
    copyText(lastRuleSpoken, spoken);
    if (ruleCount == 0) {
        return 0;
    }
    --ruleCount;
    return 1;
}

NEMO_STUB_EXPORT void nemo_clear_rules(void) {
    ruleCount = 0;
}

NEMO_STUB_EXPORT uint32_t nemo_rule_count(void) {
    return ruleCount;
}

#endif

/* Control and inspection, for the tests. */

NEMO_STUB_EXPORT void nemo_stub_reset(int answerMode) {
    mode = answerMode;
    lastInput[0] = '\0';
    lastFunction = "";
    lastMaxSpan = 0;
    ruleCount = 0;
    lastRuleSpoken[0] = '\0';
    lastRuleWritten[0] = '\0';
    handedOut = 0;
    released = 0;
    badReleases = 0;
}

NEMO_STUB_EXPORT void nemo_stub_set_rule_count(uint32_t count) {
    ruleCount = count;
}

NEMO_STUB_EXPORT const char* nemo_stub_last_input(void) {
    return lastInput;
}

NEMO_STUB_EXPORT const char* nemo_stub_last_function(void) {
    return lastFunction;
}

NEMO_STUB_EXPORT uint32_t nemo_stub_last_max_span(void) {
    return lastMaxSpan;
}

NEMO_STUB_EXPORT const char* nemo_stub_last_rule_spoken(void) {
    return lastRuleSpoken;
}

NEMO_STUB_EXPORT const char* nemo_stub_last_rule_written(void) {
    return lastRuleWritten;
}

/* Texts handed out, texts released, and releases of anything else (a text
 * released twice, or never handed out). */
NEMO_STUB_EXPORT int nemo_stub_handed_out(void) {
    return handedOut;
}

NEMO_STUB_EXPORT int nemo_stub_released(void) {
    return released;
}

NEMO_STUB_EXPORT int nemo_stub_bad_releases(void) {
    return badReleases;
}
