// The sidebar's parts: row titles in both languages, the skeleton and the empty text, one row menu at
// a time, the avatar's initials, size and broken photo, and the projects introduction.
import { fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { en, es } from "../../i18n/tables";
import { reloadLocaleForTests, setLocaleCode } from "../../i18n/locale";
import type { ConversationSummary } from "../../conversation/records/historyRequests";
import { AccountButton } from "./AccountButton";
import { ChatList, type ChatListProps } from "./ChatList";
import { ChatListSkeleton, skeletonWidth } from "./ChatListSkeleton";
import { ProjectsIntro } from "./ProjectsIntro";
import { avatarFontSize, avatarInitials, UserAvatar } from "./UserAvatar";

afterEach(() => {
  localStorage.clear();
  reloadLocaleForTests();
});

const chat = (id: string, title: string, preview = ""): ConversationSummary => ({ id, title, preview, updatedAt: 1 });

function list(props: Partial<ChatListProps> = {}) {
  const all: ChatListProps = {
    conversations: [],
    activeId: "",
    workingId: null,
    isLoading: false,
    rail: false,
    onToggleRail: vi.fn(),
    onSelect: vi.fn(),
    onNewChat: vi.fn(),
    onDelete: vi.fn(),
    ...props,
  };
  return { ...render(<ChatList {...all} />), props: all };
}

describe("the chat list", () => {
  it.each([
    ["en", "Untitled"],
    ["es", "Sin título"],
  ] as const)("titles in %s: own title, then preview, then the localised Untitled", (code, untitled) => {
    setLocaleCode(code);
    list({
      conversations: [chat("a", "Trip plan"), chat("b", "Untitled", "  the preview "), chat("c", "Untitled"), chat("d", "", ""), chat("e", untitled, "")],
      projectNames: { a: "OldTown" },
    });
    expect(screen.getAllByTestId("chat-row").map((r) => r.querySelector(".sidebar-row-title")?.textContent)).toEqual([
      "Trip plan",
      "the preview",
      untitled,
      untitled,
      untitled,
    ]);
    expect(within(screen.getAllByTestId("chat-row")[0]).getByText("OldTown")).toBeInTheDocument();
  });

  it("shows five skeleton rows while the first load runs, then the empty text", () => {
    const { rerender, props } = list({ isLoading: true });
    expect(screen.getByTestId("chat-list-skeleton").children).toHaveLength(5);
    rerender(<ChatList {...props} isLoading={false} />);
    expect(screen.queryByTestId("chat-list-skeleton")).toBeNull();
    expect(screen.getByText("No chats yet. Start a conversation.")).toBeInTheDocument();
    // A refresh of a list already shown keeps the rows.
    rerender(<ChatList {...props} isLoading conversations={[chat("a", "Kept")]} />);
    expect(screen.getByText("Kept")).toBeInTheDocument();
    expect(screen.queryByTestId("chat-list-skeleton")).toBeNull();
  });

  it("draws skeleton bars of max(48%, 68% − 4%·i) and 38%", () => {
    expect([0, 1, 4, 5, 6, 9].map(skeletonWidth)).toEqual([68, 64, 52, 48, 48, 48]);
    const { container } = render(<ChatListSkeleton rows={7} loadingLabel="Loading" />);
    const firstBars = [...container.querySelectorAll<HTMLElement>(".chat-list-skeleton-row > :first-child")].map((b) => b.style.width);
    expect(firstBars).toEqual(["68%", "64%", "60%", "56%", "52%", "48%", "48%"]);
    expect(container.querySelector<HTMLElement>(".chat-list-skeleton-bar--sub")?.style.width).toBe("38%");
  });

  it("opens one row menu at a time; Escape, an outside press and a row click close it; Delete runs once", () => {
    const { props } = list({ conversations: [chat("a", "First"), chat("b", "Second")], activeId: "a", workingId: "b" });
    const [menuA, menuB] = screen.getAllByRole("button", { name: "Chat options" });
    fireEvent.click(menuA);
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    fireEvent.click(menuB);
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    expect(menuB).toHaveAttribute("aria-expanded", "true");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(menuA);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(menuA);
    fireEvent.click(screen.getByText("Second"));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(props.onSelect).toHaveBeenCalledWith("b");
    fireEvent.click(menuB);
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    expect(props.onDelete).toHaveBeenCalledWith("b");
    expect(props.onSelect).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByRole("status", { name: "Working in this chat" })).toBeInTheDocument();
    expect(screen.getByText("First").closest("button")).toHaveAttribute("aria-current", "true");
  });

  it("has the header buttons in both rail states", () => {
    const { rerender, props } = list({ conversations: [chat("a", "First")] });
    fireEvent.click(screen.getByRole("button", { name: "New chat" }));
    fireEvent.click(screen.getByRole("button", { name: "Collapse sidebar" }));
    expect(props.onNewChat).toHaveBeenCalledTimes(1);
    expect(props.onToggleRail).toHaveBeenCalledTimes(1);
    rerender(<ChatList {...props} rail />);
    expect(screen.getByRole("button", { name: "Expand sidebar" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Chat options" })).toBeNull();
  });
});

describe("the avatar", () => {
  it.each([
    ["Ana Ruiz", "An"],
    ["  Z ", "Z"],
    ["", "?"],
    [undefined, "?"],
    ["😀😀😀", "😀😀"],
  ])("initials of %j are %j", (given, shown) => {
    expect(avatarInitials(given)).toBe(shown);
  });

  it.each([
    [20, 11],
    [32, 11],
    [40, 12],
    [80, 25],
    [100, 31],
  ])("a size of %i px writes the initials at %i px", (size, font) => {
    expect(avatarFontSize(size)).toBe(font);
  });

  it("shows the skeleton until the photo loads, and the initials when it cannot be loaded", () => {
    const { container, rerender } = render(<UserAvatar size={40} initials="AR" photoURL="https://x.test/a.png" />);
    const img = container.querySelector("img")!;
    expect(img).toHaveAttribute("referrerpolicy", "no-referrer");
    expect(container.querySelector(".user-avatar-skeleton")).not.toBeNull();
    fireEvent.load(img);
    expect(container.querySelector(".user-avatar-skeleton")).toBeNull();
    rerender(<UserAvatar size={40} initials="AR" photoURL="https://x.test/broken.png" />);
    expect(container.querySelector(".user-avatar-skeleton")).not.toBeNull();
    fireEvent.error(container.querySelector("img")!);
    expect(container.querySelector(".user-avatar-skeleton")).toBeNull();
    expect(container.querySelector("img")).toBeNull();
    expect(screen.getByText("AR")).toHaveStyle({ fontSize: "12px" });
    rerender(<UserAvatar size={40} initials="AR" pending />);
    expect(container.querySelector(".user-avatar-skeleton")).not.toBeNull();
    expect(screen.queryByText("AR")).toBeNull();
  });

  it("the account button shows the name, the e-mail only when not blank, is named by both, and opens on click", () => {
    const onClick = vi.fn();
    const { rerender } = render(
      <AccountButton profile={{ displayName: "Ana", email: "ana@x.test", initials: "A" }} tooltip="Account settings" onClick={onClick} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Ana ana@x.test", description: "Account settings" }));
    expect(onClick).toHaveBeenCalled();
    expect(screen.getByText("ana@x.test")).toBeInTheDocument();
    rerender(<AccountButton profile={{ displayName: "Ana", email: "  ", initials: "A" }} tooltip="Account settings" onClick={onClick} />);
    expect(document.querySelector(".account-email")).toBeNull();
    expect(screen.getByRole("button", { name: "Ana", description: "Account settings" })).toBeInTheDocument();
  });
});

describe("the projects introduction", () => {
  it("without a project: the steps of the string tables and at most five recent projects", () => {
    const onOpenRecent = vi.fn();
    const recent = Array.from({ length: 7 }, (_, i) => ({ name: `p${i}`, root: `/w/p${i}` }));
    render(<ProjectsIntro locale={es} current={null} recent={recent} onOpenProject={vi.fn()} onOpenRecent={onOpenRecent} />);
    expect(screen.getByText("Trabaja con código en una carpeta")).toBeInTheDocument();
    expect(
      screen
        .getAllByRole("listitem")
        .slice(0, es.projectsIntroPoints.length)
        .map((li) => li.querySelector("strong")?.textContent),
    ).toEqual(es.projectsIntroPoints.map((p) => p.title));
    const recentButtons = screen.getAllByRole("button").filter((b) => b.title.startsWith("/w/"));
    expect(recentButtons.map((b) => b.textContent)).toEqual(["p0", "p1", "p2", "p3", "p4"]);
    fireEvent.click(recentButtons[1]);
    expect(onOpenRecent).toHaveBeenCalledWith("/w/p1");
  });

  it("with a project: the compact panel with the folder as tooltip", () => {
    const onOpenProject = vi.fn();
    render(<ProjectsIntro locale={en} current={{ name: "OldTown", root: "/w/old" }} recent={[]} onOpenProject={onOpenProject} onOpenRecent={vi.fn()} />);
    expect(screen.getByText("OldTown")).toHaveAttribute("title", "/w/old");
    fireEvent.click(screen.getByRole("button", { name: "Open another folder" }));
    expect(onOpenProject).toHaveBeenCalled();
  });
});
