// For tests that build pages with questions (setupMenu, setupQuestions):
// the question items taken from the pool while the scope lives go back to it
// when the scope ends, so the pool, filled once in a run of the game, lasts
// any number of tests.
#pragma once

#include "ui/question.h"

class QuestionPoolScope {
public:
    QuestionPoolScope() : taken(_NumTempItems) {}
    ~QuestionPoolScope()
    {
        for (int i = taken; i < _NumTempItems; i++)
            _TempItems[i] = eMenuItem();
        _NumTempItems = taken;
    }
    QuestionPoolScope(const QuestionPoolScope&) = delete;
    QuestionPoolScope& operator=(const QuestionPoolScope&) = delete;

private:
    int taken;
};
