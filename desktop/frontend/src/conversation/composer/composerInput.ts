// What the composer's keys and pastes do: the slash menu's highlight and picks, agent mode on
// Shift+Tab, Enter to submit, recall of earlier messages with the arrows, and pasted fences taken off.
// Kept apart from the text field so that the rules run without a page.

import { pasteAsCode, unfencePastedText, type PasteResult } from "../../rich/codeBlocks";
import { cleanAnswerText } from "../../service/answerText";
import type { ComposerCore } from "../turn/composerCore";
import { Store } from "../../service/store";
import type { TurnRuns } from "../turn/turnRuns";
import { slashSuggestions, type SlashSuggestion } from "../settings/agentSettings";

export interface ComposerInputState {
  /** The recalled message's index in the sent list; null while not recalling. */
  recall: number | null;
  /** What the composer held when recall began, given back past the last message. */
  unsent: string;
  /** The text for which Escape hid the menu; the menu shows again once the text changes. */
  hiddenFor: string | null;
  active: number;
}

export interface ComposerKey {
  key: string;
  shiftKey: boolean;
  /** An input method is composing: the key is its own. */
  isComposing: boolean;
  selectionStart: number;
  selectionEnd: number;
}

/** The user messages of a conversation as recall offers them. */
export function sentTexts(messages: readonly { role: string; content: string }[]): string[] {
  return messages
    .filter((m) => m.role === "user")
    .map((m) => cleanAnswerText(m.content).trim())
    .filter((t) => t !== "");
}

export class ComposerInput extends Store<ComposerInputState> {
  constructor(
    private readonly composer: ComposerCore,
    private readonly runs: Pick<TurnRuns, "getState">,
  ) {
    super({ recall: null, unsent: "", hiddenFor: null, active: 0 });
  }

  private get text(): string {
    return this.composer.getState().composer;
  }

  /** The menu's rows for the text as it stands; none while Escape hid them for this text. */
  suggestions(text = this.text): SlashSuggestion[] {
    return this.state.hiddenFor === text ? [] : slashSuggestions(text);
  }

  /** The user typed: recall ends, the highlight goes back to the first row. */
  typed(text: string): void {
    this.set({ recall: null, active: 0, hiddenFor: this.state.hiddenFor === text ? text : null });
    this.composer.setComposer(text);
  }

  /** Escape: the menu hides until the text changes. */
  hideMenu(): void {
    this.set({ hiddenFor: this.text, active: 0 });
  }

  hover(index: number): void {
    this.set({ active: index });
  }

  /** A row taken with the mouse, Tab or Enter; `run` (Enter) runs a complete command at once. */
  pick(suggestion: SlashSuggestion, run: boolean): void {
    this.set({ active: 0, recall: null });
    this.composer.setComposer(suggestion.completion);
    if (run && !/\s$/.test(suggestion.completion)) this.submit();
  }

  submit(): void {
    this.set({ recall: null, unsent: "" });
    this.composer.submitComposer();
  }

  /** Yields true when the key was the composer's (the caller prevents its default). */
  keyDown(e: ComposerKey): boolean {
    if (e.isComposing) return false;
    const rows = this.suggestions();
    if (rows.length > 0) {
      const active = Math.min(this.state.active, rows.length - 1);
      if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        const step = e.key === "ArrowDown" ? 1 : -1;
        this.set({ active: (active + step + rows.length) % rows.length });
        return true;
      }
      if ((e.key === "Tab" && !e.shiftKey) || (e.key === "Enter" && !e.shiftKey)) {
        this.pick(rows[active], e.key === "Enter");
        return true;
      }
      if (e.key === "Escape") {
        this.hideMenu();
        return true;
      }
    }
    // While a permission prompt waits the key is the prompt's (it moves focus there), never a mode switch
    // that would turn the agent off under the running turn.
    if (e.key === "Tab" && e.shiftKey) {
      if (this.runs.getState().pendingPermission !== null) return false;
      this.composer.setAgentMode(!this.composer.getState().agentMode);
      return true;
    }
    if (e.key === "Enter" && !e.shiftKey) {
      this.submit();
      return true;
    }
    if (e.key === "ArrowUp") return this.recallBack(e);
    if (e.key === "ArrowDown") return this.recallForward(e);
    return false;
  }

  private recallBack(e: ComposerKey): boolean {
    const text = this.text;
    const { recall } = this.state;
    const going = recall !== null && !text.slice(0, e.selectionStart).includes("\n");
    if (!going && text !== "") return false;
    const sent = sentTexts(this.runs.getState().messages);
    if (sent.length === 0) return false;
    const next = recall === null ? sent.length - 1 : Math.max(0, Math.min(recall, sent.length) - 1);
    this.set(recall === null ? { recall: next, unsent: text } : { recall: next });
    this.composer.setComposer(sent[next]);
    return true;
  }

  private recallForward(e: ComposerKey): boolean {
    const { recall, unsent } = this.state;
    if (recall === null || this.text.slice(e.selectionEnd).includes("\n")) return false;
    const sent = sentTexts(this.runs.getState().messages);
    if (recall + 1 < sent.length) {
      this.set({ recall: recall + 1 });
      this.composer.setComposer(sent[recall + 1]);
    } else {
      this.set({ recall: null, unsent: "" });
      this.composer.setComposer(unsent);
    }
    return true;
  }

  /**
   * A paste of a fenced block: its lines alone in place of the selection. Null when cleaning changes
   * nothing (or leaves nothing): the field pastes as it always does.
   */
  paste(selectionStart: number, selectionEnd: number, pasted: string): PasteResult | null {
    const cleaned = unfencePastedText(pasted);
    if (!cleaned || cleaned === pasted) return null;
    const result = pasteAsCode(this.text, selectionStart, selectionEnd, pasted);
    this.set({ recall: null, active: 0 });
    this.composer.setComposer(result.next);
    return result;
  }
}
