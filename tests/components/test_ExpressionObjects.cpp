/*
 * Checks how an expression gets its values from the objects around it: variable lists, function
 * lists, the execution stack and the variant manager. The first tests use these objects mostly on
 * their own. The later ones set a text, which is parsed at once, and then evaluate it against a
 * variable list, in some cases changing that list between or during evaluations. Results are often
 * compared as text from ValueText, such as "int:10", so that one check covers both the kind and
 * the value.
 */
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "ExpressionTestSupport.h"
#include "components/DsExpression.h"
#include "components/DsFunctions.h"
#include "components/DsVariables.h"

namespace {

TDsVariant Integer(int64_t Value) {
    TDsVariant result;
    DefaultVariantManager()->SetAsInteger(result, Value);
    return result;
}

TEST(VariablesListTest, NamesAreUpperCasedAndFoundInAnyAsciiCase) {
    TDsVariablesList list;
    list.Add("idade", Integer(1));
    // The letters ç and ã take several bytes in UTF-8 and pass through unchanged, so the stored
    // name is a mix of upper-cased ASCII letters and those two as written.
    list.Add("Situação", Integer(2));

    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetName(0), "IDADE");
    EXPECT_EQ(list.GetName(1), "SITUAçãO");
    EXPECT_EQ(list.FindByName("IdAdE"), 0);
    EXPECT_EQ(list.FindByName("situaçãO"), 1);
    EXPECT_EQ(list.FindByName("SITUAÇÃO"), -1);  // only "a".."z" change case
    EXPECT_EQ(list.FindByName("x"), -1);

    try {
        // The name differs from the stored IDADE only in case, so it counts as a duplicate. The
        // message quotes the name as the caller passed it, not as it is stored.
        list.Add("Idade", Integer(3));
        FAIL() << "a second Idade was added";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Variable \"Idade\" already exists");
    }
}

TEST(VariablesListTest, ValuesByNameAndByIndex) {
    TDsVariablesList list;
    // Reading an absent name gives a null value, whereas an index outside the list throws further
    // down.
    EXPECT_EQ(list.GetValueByName("a").Kind, vtNull);
    list.SetValueByName("a", Integer(5));  // adds
    list.SetValueByName("A", Integer(6));  // sets
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetValue(0).IntegerValue, 6);
    list.SetValue(0, Integer(7));
    EXPECT_EQ(list.GetValueByName("a").IntegerValue, 7);

    EXPECT_THROW(list.GetValue(1), EListError);
    EXPECT_THROW(list.SetValue(-1, Integer(0)), EListError);
    EXPECT_THROW(list.GetName(1), EListError);

    list.Add("b", Integer(8));
    // ClearValues keeps both names and sets their values to null; Clear, at the end of the test,
    // drops the entries themselves.
    list.ClearValues();
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetValue(0).Kind, vtNull);
    EXPECT_EQ(list.GetValue(1).Kind, vtNull);

    list.Remove("x");  // absent: nothing happens
    list.Remove("A");
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetName(0), "B");
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

// A function that gives its first argument, to show where arguments are.
class TFirstFunction : public TDsAbstractFunction {
public:
    TFirstFunction() : TDsAbstractFunction("First") {}
    TDsVariant Execute(TDsExecutionStack* Stack, const IDsVariantManagerPtr&) override {
        // The argument count is pushed last, so it sits at offset 0 and the last argument at
        // offset 1. For first('a', 'b', 'c') the stack reads 3, 'c', 'b', 'a' from the top, so
        // offset 3 is the first argument.
        const int64_t count = DefaultVariantManager()->GetAsInteger(Stack->GetParameter(0));
        return Stack->GetParameter(static_cast<int32_t>(count));
    }
};

TEST(FunctionsListTest, DefaultListHoldsTheBuiltInsInOrder) {
    TDsDefaultFunctionsList list;
    // Positions matter as well as names: LOG10 is the twenty-first entry, which is why the search
    // below expects 20. A built-in added in the middle would shift the later ones and change both
    // the count and this table.
    const char* names[] = {"TIME", "EMPTY", "MIN",   "MAX",   "IIF",  "SUM",    "E",
                           "PI",   "RND",   "ABS",   "ACOS",  "ASIN", "ATAN",   "CEIL",
                           "FLOOR", "COS",  "SIN",   "TAN",   "EXP",  "LOG",    "LOG10",
                           "ROUND", "SQR",  "UPPER", "LOWER", "CONCAT", "SUBSTR", "STRPOS"};
    ASSERT_EQ(list.GetCount(), 28);
    for (int i = 0; i < 28; ++i) EXPECT_EQ(list.GetName(i), names[i]);
    EXPECT_EQ(list.FindByName("log10"), 20);
    EXPECT_EQ(list.FindByName("nada"), -1);
}

TEST(FunctionsListTest, AddsANameOnceAndRemovesByName) {
    auto list = std::make_shared<TDsFunctionsList>();
    auto first = std::make_shared<TFirstFunction>();
    list->Add(first);
    // A second function of the same name is dropped without an error, unlike a repeated name in
    // the variables list, which throws. The pointer comparison below shows that the first object
    // is the one kept.
    list->Add(std::make_shared<TFirstFunction>());
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetFunction(0), first);
    EXPECT_EQ(list->FindByName("FIRST"), 0);
    list->Remove("first");
    EXPECT_EQ(list->GetCount(), 0);
}

TEST(FunctionsListTest, CallerFunctionsReadArgumentsBelowTheCount) {
    auto functions = std::make_shared<TDsFunctionsList>();
    functions->Add(std::make_shared<TFirstFunction>());
    auto expression = std::make_shared<TDsExpression>();
    // The calls give 'a' and 1, and adding the integer to the string joins their texts, hence
    // "a1". Two calls with different argument counts show that the function reads the count of its
    // own call.
    expression->SetExpression("first('a', 'b', 'c') + first(1, 2)");
    EXPECT_EQ(ValueText(expression->EvaluateWithFunctions(expression->GetDefaultVariables(),
                                                          functions)),
              "str:a1");
    // The default functions do not know it.
    EXPECT_THROW(expression->Evaluate(), TDsExpressionError);
}

TEST(ExecutionStackTest, PushPopAndParameters) {
    TDsExecutionStack stack;
    EXPECT_EQ(stack.GetCapacity(), 100);
    // One push more than the initial capacity of 100, so the storage has to grow to 200 and the
    // oldest value, 0, must survive that.
    for (int i = 0; i < 101; ++i) stack.Push(Integer(i));
    EXPECT_EQ(stack.GetCount(), 101);
    EXPECT_EQ(stack.GetCapacity(), 200);

    // Offsets count down from the top: 0 is the last value pushed, 100, and offset 100 is the
    // bottom one, 0. Reading them leaves the count as it was.
    EXPECT_EQ(stack.GetParameter(0).IntegerValue, 100);
    EXPECT_EQ(stack.GetParameter(100).IntegerValue, 0);
    EXPECT_EQ(stack.GetCount(), 101);
    EXPECT_EQ(stack.Pop().IntegerValue, 100);

    // Clear empties the stack but keeps the grown storage, so the capacity stays at 200.
    stack.Clear();
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.GetCapacity(), 200);
    try {
        stack.Pop();
        FAIL() << "popped an empty stack";
    } catch (const TDsExpressionError& e) {
        EXPECT_EQ(e.Message(), "Stack is empty");
    }
    stack.Push(Integer(1));
    // With a single value the only valid offset is 0; offset 1 would lie below the bottom.
    EXPECT_THROW(stack.GetParameter(1), TDsExpressionError);
}

// A value of the stack itself can be pushed, also when the storage must grow
// for it.
TEST(ExecutionStackTest, PushesOneOfItsOwnValuesWhileGrowing) {
    TDsExecutionStack stack;
    const std::string text(40, 'x');  // beyond a short string's own buffer
    TDsVariant value;
    DefaultVariantManager()->SetAsString(value, text);
    while (stack.GetCount() < stack.GetCapacity()) stack.Push(value);
    // Count equals capacity here, so this push must enlarge the storage while its argument may
    // still refer to a slot in the old one. A Push that released the old storage before copying
    // the value would read freed text.
    stack.Push(stack.GetParameter(0));
    EXPECT_EQ(stack.GetCapacity(), 200);
    EXPECT_EQ(stack.GetParameter(0).Kind, vtString);
    EXPECT_EQ(stack.GetParameter(0).StringValue, text);
}

TEST(ExpressionTest, AutoVariablesCollectNamesAcrossTexts) {
    auto expression = std::make_shared<TDsExpression>();
    EXPECT_TRUE(expression->GetAutoVariables());
    // Setting the text adds its unknown names to the default list at once, before any evaluation.
    // They have no value yet, and the sum of two nulls is null rather than an error.
    expression->SetExpression("a + B");
    auto variables = expression->GetDefaultVariables();
    ASSERT_EQ(variables->GetCount(), 2);
    EXPECT_EQ(variables->GetName(0), "A");
    EXPECT_EQ(variables->GetName(1), "B");
    EXPECT_EQ(expression->Evaluate().Kind, vtNull);

    variables->SetValueByName("a", Integer(2));
    expression->SetExpression("A * c");  // a keeps its value, c is added
    ASSERT_EQ(variables->GetCount(), 3);
    EXPECT_EQ(variables->GetName(2), "C");
    variables->SetValueByName("c", Integer(5));
    EXPECT_EQ(ValueText(expression->Evaluate()), "int:10");
    EXPECT_EQ(expression->GetExpression(), "A * c");

    // The local pointer shares the expression's own default list, so its count falls to 0 when
    // Clear empties that list.
    expression->Clear();
    EXPECT_EQ(expression->GetExpression(), "");
    EXPECT_EQ(variables->GetCount(), 0);
}

TEST(ExpressionTest, WithoutAutoVariablesUnknownNamesFailAtEvaluation) {
    auto expression = std::make_shared<TDsExpression>();
    expression->SetAutoVariables(false);
    // With auto variables off the text still parses, and the name is only looked up when Evaluate
    // runs. The error shows the name as written in the text, not upper-cased.
    expression->SetExpression("Nome = 'x'");
    EXPECT_EQ(expression->GetDefaultVariables()->GetCount(), 0);
    try {
        expression->Evaluate();
        FAIL() << "evaluated without the variable";
    } catch (const TDsExpressionError& e) {
        EXPECT_EQ(e.Message(), "Variable \"Nome\" was not found");
    }

    auto variables = std::make_shared<TDsVariablesList>();
    variables->Add("NOME", Integer(1));
    // NOME already matches Nome, so nothing is added and the value stays 1. The comparison 1 = 'x'
    // then gives false instead of a missing-name error.
    expression->CreateVariables(variables);  // keeps the value it has
    EXPECT_EQ(variables->GetCount(), 1);
    EXPECT_EQ(ValueText(expression->EvaluateWith(variables)), "bool:FALSE");
}

// Evaluated again and again, an expression still finds every variable by
// name when the list it is given changes its names or is another list, and
// sees new values of the same names.
TEST(ExpressionTest, VariablesAreFoundByNameWhateverTheListBecomes) {
    auto expression = std::make_shared<TDsExpression>();
    expression->SetAutoVariables(false);
    // Subtraction makes a mix-up of the two variables visible: 10 - 1 gives 9, the reverse would
    // give -9.
    expression->SetExpression("b - a");
    auto variables = std::make_shared<TDsVariablesList>();
    variables->Add("X", Integer(100));
    variables->Add("A", Integer(1));
    variables->Add("B", Integer(10));
    EXPECT_EQ(ValueText(expression->EvaluateWith(variables)), "int:9");
    variables->SetValue(2, Integer(20));
    EXPECT_EQ(ValueText(expression->EvaluateWith(variables)), "int:19");

    // Positions that were right for the earlier evaluations are wrong from here on: A goes from 1
    // to 0 and B from 2 to 1.
    variables->Remove("X");  // A and B move up
    EXPECT_EQ(ValueText(expression->EvaluateWith(variables)), "int:19");
    variables->Remove("A");
    // The order is now B, A. Looked up by name the result is 20 - 5 = 15; the positions from the
    // evaluation before would swap the two and give -15.
    variables->Add("A", Integer(5));  // now after B
    EXPECT_EQ(ValueText(expression->EvaluateWith(variables)), "int:15");

    auto other = std::make_shared<TDsVariablesList>();
    other->Add("B", Integer(7));
    other->Add("A", Integer(3));
    EXPECT_EQ(ValueText(expression->EvaluateWith(other)), "int:4");
    EXPECT_EQ(ValueText(expression->EvaluateWith(variables)), "int:15");

    // The same list object now gets other contents, so recognising a list by its address alone
    // would not be enough: A goes from position 1 to 0 and B is gone.
    other->Clear();
    other->SetValueByName("a", Integer(1));
    EXPECT_THROW(expression->EvaluateWith(other), TDsExpressionError);  // no B now
    other->SetValueByName("b", Integer(2));
    EXPECT_EQ(ValueText(expression->EvaluateWith(other)), "int:1");

    expression->SetExpression("a * 2");  // other tokens over the same list
    EXPECT_EQ(ValueText(expression->EvaluateWith(other)), "int:2");
}

// A function that adds or removes variables of the list being evaluated
// (here: Names(), which gives 0): the names after it are found again.
class TNamesFunction : public TDsAbstractFunction {
public:
    // Variables has to be the very list passed to the evaluation, otherwise the change would not
    // touch the names being looked up.
    TNamesFunction(IDsVariablesListPtr Variables, std::function<void(IDsVariablesList&)> Change)
        : TDsAbstractFunction("Names"), FVariables(std::move(Variables)), FChange(std::move(Change)) {}
    TDsVariant Execute(TDsExecutionStack*, const IDsVariantManagerPtr&) override {
        FChange(*FVariables);
        return Integer(0);
    }

private:
    IDsVariablesListPtr FVariables;
    std::function<void(IDsVariablesList&)> FChange;
};

TEST(ExpressionTest, VariablesAreFoundAgainAfterAFunctionChangesTheirNames) {
    struct Case {
        const char* Name;
        std::function<void(IDsVariablesList&)> Change;
    };
    const Case cases[] = {
        {"adds many",
         [](IDsVariablesList& List) {
             // V0 to V99 go after X, A and B, so no position changes, but this many additions can
             // move the entries in memory while the evaluation is under way.
             for (int i = 0; i < 100; ++i) List.Add("V" + std::to_string(i), Integer(i));
         }},
        {"removes the first", [](IDsVariablesList& List) { List.Remove("X"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto variables = std::make_shared<TDsVariablesList>();
        variables->Add("X", Integer(100));
        variables->Add("A", Integer(1));
        variables->Add("B", Integer(10));
        auto functions = std::make_shared<TDsFunctionsList>();
        functions->Add(std::make_shared<TNamesFunction>(variables, c.Change));
        auto expression = std::make_shared<TDsExpression>();
        expression->SetAutoVariables(false);
        // The first a is read before the call, b and the last a after it: 1 + 0 + 10 * 2 + 1 = 22.
        // When X is removed, position 1 passes from A to B, so a stale position would read 10 for
        // the last a.
        expression->SetExpression("a + Names() + b * 2 + a");
        EXPECT_EQ(ValueText(expression->EvaluateWithFunctions(variables, functions)), "int:22");
    }
}

TEST(ExpressionTest, NewTokenizerTakesEffectAtTheNextText) {
    auto expression = std::make_shared<TDsExpression>();
    expression->SetExpression("1 != 2");
    // The tokens already parsed from the first text stay and still evaluate. Setting the same text
    // again fails, because the generic tokenizer does not know "!=".
    expression->SetTokenizer(MakeTokenizer(TokenizerKind::GenericSql));
    EXPECT_EQ(ValueText(expression->Evaluate()), "bool:TRUE");
    EXPECT_THROW(expression->SetExpression("1 != 2"), TDsParseError);
}

TEST(ExpressionTest, VariantManagerDecidesConversions) {
    auto expression = std::make_shared<TDsExpression>();
    expression->SetExpression("1 + '2'");
    EXPECT_EQ(ValueText(expression->Evaluate()), "int:3");
    // The manager is consulted at evaluation, so swapping it changes the outcome without setting
    // the text again. The one the expression starts with turns '2' into a number; this one refuses
    // to.
    expression->SetVariantManager(DefaultVariantManager());
    try {
        expression->Evaluate();
        FAIL() << "the strict manager added a string to an integer";
    } catch (const EDsVariantException& e) {
        EXPECT_EQ(e.Message(), "Types mismatch");
    }
}

}  // namespace
