object DetourForm: TDetourForm
  Left = 0
  Top = 0
  ClientWidth = 420
  ClientHeight = 220
  Caption = 'Detour'
  object Machine: TStateMachine
    Left = 0
    Top = 0
    Width = 420
    Height = 220
    State = Start
    Options = [soInteractive, soVerifyTransitions]
    Visible = True
    object Start: TStateStart
      Left = 10
      Top = 90
      Width = 69
      Height = 41
      DefaultTransition = Ask
    end
    object Ask: TStateBoolean
      Left = 110
      Top = 85
      Width = 80
      Height = 50
      OnEnterState = AskEnterState
      TrueState = Plain
      FalseState = Detour
    end
    object Plain: TStateNode
      Left = 220
      Top = 20
      Width = 69
      Height = 41
      OnEnterState = PlainEnterState
      DefaultTransition = Done
    end
    object Detour: TStateNode
      Left = 220
      Top = 160
      Width = 69
      Height = 41
      OnEnterState = DetourEnterState
      DefaultTransition = Done
    end
    object Done: TStateStop
      Left = 330
      Top = 90
      Width = 69
      Height = 41
    end
  end
end
