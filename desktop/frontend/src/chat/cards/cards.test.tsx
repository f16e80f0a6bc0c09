// The follow-up and question cards: the payload rules at their edges, when each card shows, the
// cards' choices, pages and keys, the reply text and reading it back, and the answered record.
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CONVERSATION_TEXTS } from "../../i18n/areas/conversations";
import { reloadLocaleForTests, setLocaleCode } from "../../i18n/locale";
import { ChatMessages } from "../ChatMessages";
import type { ChatQuestion, Followups } from "../../service/chatTypes";
import { parseFollowups, parseQuestions } from "../../service/streamNormalize";
import { FollowupsCard } from "./FollowupsCard";
import { QuestionsCard } from "./QuestionsCard";
import {
  formatAnswers,
  isAnswerReply,
  parseAnswers,
  shouldShowFollowups,
  shouldShowQuestions,
  stripQuestionPreamble,
} from "../../conversation/cards/questionAnswers";

const EN = CONVERSATION_TEXTS.en;
const ES = CONVERSATION_TEXTS.es;

afterEach(() => {
  localStorage.clear();
  reloadLocaleForTests();
});

const q = (question: string, options: string[] = [], extra: Partial<ChatQuestion> = {}): ChatQuestion => ({
  question,
  options: options.map((label) => ({ label })),
  multiSelect: false,
  ...extra,
});

describe("payload rules at their edges", () => {
  it.each([
    ["case-duplicate suggestions give two", { suggestions: ["Run it", "run IT", "Stop"] }, { suggestions: ["Run it", "Stop"], close: false, continue: true }],
    ["continue false with no close and no suggestion gives nothing", { continue: false, close: false, suggestions: [] }, null],
    ["close hides continue", { close: true, continue: true }, { suggestions: [], close: true, continue: false }],
    ["a payload that is no object gives nothing", ["suggestions"], null],
  ])("%s", (_what, payload, expected) => {
    const parsed = parseFollowups(payload);
    expect(parsed).toEqual(expected);
    expect(shouldShowFollowups(parsed ?? undefined, true, false)).toBe(expected !== null);
  });

  it("one valid option leaves free text only and ignores multi_select; five questions give four, case twins one", () => {
    const asked = parseQuestions({
      questions: [
        { question: "Pick", options: ["Only", "", "ONLY"], multi_select: true },
        { question: "Same" },
        { question: "sAME" },
        { question: "Three" },
        { question: "Four" },
        { question: "Five" },
      ],
    })!;
    expect(asked.questions.map((x) => x.question)).toEqual(["Pick", "Same", "Three", "Four"]);
    expect(asked.questions[0]).toEqual({ question: "Pick", options: [], multiSelect: false });
  });

  it("cuts a 301-character question to 299 and an ellipsis, and a 20-character header to 12 with no mark", () => {
    const [first] = parseQuestions({ questions: [{ question: "x".repeat(301), header: "abcdefghij klmnopqrs" }] })!.questions;
    expect(first.question).toBe("x".repeat(299) + "…");
    expect(first.header).toBe("abcdefghij k");
    expect(parseQuestions({ questions: "none" })).toBeNull();
    expect(parseQuestions({ questions: [{ question: "   " }] })).toBeNull();
  });

  it("cuts a restored answer before the question block, Spanish marker first", () => {
    expect(stripQuestionPreamble("Fine.\n\nBefore I go on I need to know:\n- a")).toBe("Fine.");
    expect(stripQuestionPreamble("x Before I go on I need to know: y Antes de seguir necesito saber: z")).toBe("x Before I go on I need to know: y");
    expect(stripQuestionPreamble("No block ")).toBe("No block ");
  });
});

describe("the answer text", () => {
  const two = [q("Which colour?", ["Red", "Blue"], { header: "Colour" }), q("Which size?", ["S", "M"], { header: "Size" })];

  it("writes one line per question, and reads them back in either language", () => {
    const text = formatAnswers(
      two,
      [
        { picked: [], other: "" },
        { picked: ["M"], other: "  a bit   bigger " },
      ],
      false,
    );
    expect(text).toBe("My answers:\n- Colour: (no answer)\n- Size: M, a bit bigger");
    expect(parseAnswers(two, text)).toEqual(["", "M, a bit bigger"]);
    const es = formatAnswers(two, [{ picked: ["Red", "Blue"], other: "" }], true);
    expect(es).toBe("Mis respuestas:\n- Colour: Red, Blue\n- Size: (sin respuesta)");
    expect(parseAnswers(two, es.replace(/\n/g, "\r\n"))).toEqual(["Red, Blue", ""]);
  });

  it('uses the question as the name when there is no header, and ends the name at the first ": "', () => {
    const questions = [q("Where: city?"), q("When?")];
    expect(parseAnswers(questions, "My answers:\n- Where: city?: Oslo: centre\n  - When?: now  ")).toEqual(["", "now"]);
    expect(parseAnswers([q("Where")], "My answers:\n- Where: Oslo: centre")).toEqual(["Oslo: centre"]);
  });

  it("is no reply when the first line is not the heading", () => {
    expect(parseAnswers(two, "Colour: Red")).toBeNull();
    const asking = { role: "assistant", content: "", questions: two };
    expect(isAnswerReply(asking, { role: "user", content: "  My answers:  \n- Colour: Red" })).toBe(true);
    expect(isAnswerReply(asking, { role: "user", content: "Red, please" })).toBe(false);
    expect(isAnswerReply({ role: "assistant", content: "" }, { role: "user", content: "My answers:" })).toBe(false);
  });
});

describe("when the cards show", () => {
  const followups: Followups = { suggestions: ["Again"], close: false, continue: true };
  it.each([
    ["last and idle", true, false, true],
    ["last but busy", true, true, false],
    ["not last", false, false, false],
  ])("%s", (_what, isLast, busy, shows) => {
    expect(shouldShowFollowups(followups, isLast, busy)).toBe(shows);
    expect(shouldShowQuestions([q("Q?")], isLast, busy)).toBe(shows);
    // A closed task's record shows wherever its message is.
    expect(shouldShowFollowups({ ...followups, closed: true }, isLast, busy)).toBe(true);
  });
});

describe("the follow-ups card", () => {
  const card = (followups: Followups, labels = EN.followups) => {
    const onSend = vi.fn();
    const onCloseTask = vi.fn();
    render(<FollowupsCard followups={followups} onSend={onSend} onCloseTask={onCloseTask} labels={labels} />);
    return { onSend, onCloseTask };
  };

  it("numbers the choices, sends Continue in the interface language and takes a typed reply", () => {
    const { onSend } = card({ suggestions: ["Add a tower"], close: false, continue: true, question: "What now?" }, ES.followups);
    expect(screen.getByText("What now?")).toBeInTheDocument();
    const buttons = screen.getAllByRole("button");
    expect(buttons.map((b) => b.textContent)).toEqual(["1Continuar", "2Add a tower", "Enviar"]);
    fireEvent.click(buttons[0]);
    expect(onSend).toHaveBeenLastCalledWith("Continúa");
    const send = screen.getByRole("button", { name: "Enviar" });
    expect(send).toBeDisabled();
    fireEvent.change(screen.getByPlaceholderText("Escribe otra respuesta…"), { target: { value: "  more trees  " } });
    fireEvent.click(send);
    expect(onSend).toHaveBeenLastCalledWith("more trees");
    expect(screen.getByPlaceholderText("Escribe otra respuesta…")).toHaveValue("");
  });

  it("offers Mark task as done in place of Continue, and a closed task shows only its record", () => {
    const { onCloseTask } = card({ suggestions: [], close: true, continue: false });
    expect(screen.getByText("Next steps")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /Mark task as done/ }));
    expect(onCloseTask).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("button", { name: /Continue/ })).toBeNull();
    render(
      <FollowupsCard
        followups={{ suggestions: ["x"], close: true, continue: false, closed: true }}
        onSend={vi.fn()}
        onCloseTask={vi.fn()}
        labels={EN.followups}
      />,
    );
    expect(screen.getByTestId("followups-closed")).toHaveTextContent("Task marked as done");
  });

  it("digits choose, arrows walk the choices and the field, and keys with Ctrl or typed in the field do nothing", () => {
    const { onSend } = card({ suggestions: ["One", "Two"], close: false, continue: false });
    const [one, two] = screen.getAllByRole("button");
    const field = screen.getByPlaceholderText("Type another answer…");
    one.focus();
    fireEvent.keyDown(one, { key: "ArrowDown" });
    expect(two).toHaveFocus();
    fireEvent.keyDown(two, { key: "ArrowDown" });
    expect(field).toHaveFocus();
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(field).toHaveFocus();
    fireEvent.keyDown(field, { key: "2" });
    expect(onSend).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: "ArrowUp" });
    fireEvent.keyDown(two, { key: "2", ctrlKey: true });
    expect(onSend).not.toHaveBeenCalled();
    fireEvent.keyDown(two, { key: "2" });
    expect(onSend).toHaveBeenCalledWith("Two");
    fireEvent.keyDown(two, { key: "3" });
    expect(onSend).toHaveBeenCalledTimes(1);
  });
});

describe("the questions card", () => {
  const two = [q("Which colour?", ["Red", "Blue"], { header: "Colour" }), q("Which size?", ["S", "M"], { header: "Size" })];
  const card = (questions: ChatQuestion[], es = false) => {
    const onSend = vi.fn();
    render(<QuestionsCard asked={{ questions }} onSend={onSend} es={es} labels={(es ? ES : EN).questions} />);
    return onSend;
  };

  it("a one-question single-select card sends on a choice", () => {
    const onSend = card([q("Which city?", ["Lyon", "Oslo"], { header: "City" })]);
    expect(screen.queryByRole("tablist")).toBeNull();
    expect(screen.getByText("City")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /Oslo/ }));
    expect(onSend).toHaveBeenCalledWith("My answers:\n- City: Oslo");
  });

  it("a one-question multi-select card stays on a choice and sends from the field", () => {
    const onSend = card([q("Which?", ["A", "B", "C"], { multiSelect: true })], true);
    expect(screen.getByText("Puedes elegir varias.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /C/ }));
    fireEvent.click(screen.getByRole("button", { name: /A/ }));
    expect(onSend).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Enviar" }));
    expect(onSend).toHaveBeenCalledWith("Mis respuestas:\n- Which?: C, A");
  });

  it("two questions go to the second, then to the review page, which sends the three lines", () => {
    const onSend = card(two);
    expect(screen.getAllByRole("tab").map((t) => t.textContent?.trim())).toEqual(["Colour", "Size", "Send"]);
    fireEvent.click(screen.getByRole("button", { name: /Red/ }));
    expect(screen.getByText("Which size?")).toBeInTheDocument();
    expect(screen.getByRole("tab", { name: /Colour/ })).toHaveClass("chat-card-tab--done");
    fireEvent.click(screen.getByRole("button", { name: /1\s*S/ }));
    expect(screen.getByRole("button", { name: "Send answers" })).toBeEnabled();
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(["ColourRed", "SizeS"]);
    fireEvent.click(screen.getByRole("button", { name: "Send answers" }));
    expect(onSend).toHaveBeenCalledWith("My answers:\n- Colour: Red\n- Size: S");
  });

  it("only the second answered, with an option and a typed text, reads the three exact lines", () => {
    const onSend = card(two);
    fireEvent.click(screen.getByRole("tab", { name: "Size" }));
    const field = screen.getByPlaceholderText("Other answer…");
    fireEvent.change(field, { target: { value: "tall" } });
    fireEvent.click(screen.getByRole("button", { name: /2\s*M/ }));
    // A single-select option clears the typed text; typing again clears the option.
    fireEvent.click(screen.getByRole("tab", { name: /Size/ }));
    fireEvent.change(screen.getByPlaceholderText("Other answer…"), { target: { value: "tall" } });
    expect(screen.getByRole("button", { name: /2\s*M/ })).toHaveAttribute("aria-pressed", "false");
    fireEvent.click(screen.getByRole("tab", { name: "Send" }));
    expect(screen.getByText("No answer")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Send answers" }));
    expect(onSend).toHaveBeenCalledWith("My answers:\n- Colour: (no answer)\n- Size: tall");
  });

  it("a multi-select option and a typed text are joined by a comma", () => {
    const onSend = card([q("First?", ["a", "b"]), q("Second?", ["Stone", "Wood"], { multiSelect: true, header: "Walls" })]);
    fireEvent.click(screen.getByRole("tab", { name: "Walls" }));
    fireEvent.click(screen.getByRole("button", { name: /Wood/ }));
    fireEvent.change(screen.getByPlaceholderText("Other answer…"), { target: { value: "  and   glass " } });
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    fireEvent.click(screen.getByRole("button", { name: "Send answers" }));
    expect(onSend).toHaveBeenCalledWith("My answers:\n- First?: (no answer)\n- Walls: Wood, and glass");
  });

  it("digits choose, left and right turn pages within bounds, and Send answers waits for an answer", () => {
    const onSend = card(two);
    const first = screen.getByRole("button", { name: /Red/ });
    first.focus();
    fireEvent.keyDown(first, { key: "ArrowLeft" });
    expect(screen.getByText("Which colour?")).toBeInTheDocument();
    fireEvent.keyDown(first, { key: "ArrowRight" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    expect(screen.getByRole("button", { name: "Send answers" })).toBeDisabled();
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    expect(screen.getByRole("tab", { name: "Send" })).toHaveAttribute("aria-selected", "true");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowLeft" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowLeft" });
    act(() => void fireEvent.keyDown(document.activeElement!, { key: "2" }));
    // Blue answers the first question, and the card goes on to the second with the focus.
    expect(screen.getByText("Which size?")).toBeInTheDocument();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: /1\s*S/ }));
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: /2\s*M/ }));
    fireEvent.keyDown(document.activeElement!, { key: "2" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    const send = screen.getByRole("button", { name: "Send answers" });
    expect(send).toHaveFocus();
    fireEvent.click(send);
    expect(onSend).toHaveBeenCalledWith("My answers:\n- Colour: Blue\n- Size: M");
  });
});

describe("the cards in the conversation", () => {
  const asking = {
    role: "assistant" as const,
    content: "Before I build it:",
    questions: [q("Which colour?", ["Red", "Blue"], { header: "Colour" }), q("Which size?")],
  };

  it("hides the answer reply and shows the record with the answers under the questions", () => {
    setLocaleCode("es");
    render(
      <ChatMessages
        busy={false}
        messages={[
          asking,
          { role: "user", content: "Mis respuestas:\n- Colour: Red\n- Which size?: (sin respuesta)" },
          { role: "assistant", content: "Built." },
        ]}
      />,
    );
    expect(screen.queryByText(/Mis respuestas/)).toBeNull();
    const record = screen.getByTestId("answered-questions");
    expect(
      within(record)
        .getAllByRole("listitem")
        .map((li) => li.textContent?.trim()),
    ).toEqual(["Which colour? Red", "Which size?Sin respuesta"]);
    expect(screen.queryByTestId("questions")).toBeNull();
  });

  it("keeps a plain user reply visible and shows the questions without answers", () => {
    render(<ChatMessages busy={false} messages={[asking, { role: "user", content: "Just build it" }]} />);
    expect(screen.getByText("Just build it")).toBeInTheDocument();
    expect(
      within(screen.getByTestId("answered-questions"))
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["Which colour?", "Which size?"]);
  });

  const inConversation = (id: string, questions: ChatQuestion[], onFollowup = vi.fn()) => (
    <ChatMessages
      busy={false}
      conversationId={id}
      onFollowup={onFollowup}
      messages={[{ role: "assistant", content: "Asking", questions, followups: { suggestions: [], close: false, continue: true } }]}
    />
  );

  it("another conversation at the same place starts a fresh card: the reply holds only its own picks", () => {
    const onFollowup = vi.fn();
    // In A: the first question answered, a reply typed in the follow-up field.
    const { rerender } = render(inConversation("a", [q("Which colour?", ["Red", "Blue"]), q("Which size?", ["S", "M"])], onFollowup));
    fireEvent.click(screen.getByRole("button", { name: /Red/ }));
    fireEvent.change(within(screen.getByTestId("followups")).getByRole("textbox"), { target: { value: "typed in A" } });
    rerender(inConversation("b", [q("Which city?", ["Lyon", "Oslo"]), q("Which day?", ["Mon", "Tue"])], onFollowup));
    expect(within(screen.getByTestId("followups")).getByRole("textbox")).toHaveValue("");
    fireEvent.click(screen.getByRole("tab", { name: /Question 2/ }));
    fireEvent.click(screen.getByRole("button", { name: /Tue/ }));
    fireEvent.click(screen.getByRole("button", { name: "Send answers" }));
    expect(onFollowup).toHaveBeenLastCalledWith("My answers:\n- Which city?: (no answer)\n- Which day?: Tue");
    expect(onFollowup).toHaveBeenCalledTimes(1);
  });

  it("a card left on its review page, then a conversation asking more questions, shows the first of them", () => {
    const { rerender } = render(inConversation("c", [q("One?", ["x"]), q("Two?", ["y"])]));
    fireEvent.click(screen.getByRole("tab", { name: "Send" }));
    rerender(inConversation("d", [q("First?", ["p"]), q("Second?", ["q"]), q("Third?", ["r"])]));
    expect(screen.getByText("First?")).toBeInTheDocument();
  });

  it("shows no interactive card while a run is busy, even under the last message", () => {
    const last = { ...asking, followups: { suggestions: ["More"], close: false, continue: true } };
    const { rerender } = render(<ChatMessages busy messages={[last]} />);
    expect(screen.queryByTestId("questions")).toBeNull();
    expect(screen.queryByTestId("followups")).toBeNull();
    rerender(<ChatMessages busy={false} messages={[last]} />);
    expect(screen.getByTestId("questions")).toBeInTheDocument();
    expect(screen.getByTestId("followups")).toBeInTheDocument();
  });
});
